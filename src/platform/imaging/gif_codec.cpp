// GIF through giflib: the first frame, drawn onto the logical screen. Only the records up to
// the first image are read, so a long animation costs no more than its first frame.
#include "platform/imaging/box_reducer.h"
#include "platform/imaging/imaging_internal.h"

#include <QFile>

#include <memory>
#include <vector>

#include <gif_lib.h>

namespace tw::imaging_detail {
namespace {

struct GifHandle {
  GifFileType* gif = nullptr;
  ~GifHandle() {
    if (gif) DGifCloseFile(gif, nullptr);
  }
};

std::unique_ptr<GifHandle> Open(const QString& path) {
  auto h = std::make_unique<GifHandle>();
  int error = 0;
  h->gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
  if (!h->gif) Fail(path, QString::fromLatin1(GifErrorString(error) ? GifErrorString(error) : "not a GIF file"));
  return h;
}

[[noreturn]] void GifFail(const QString& path, GifFileType* gif) {
  const char* msg = GifErrorString(gif->Error);
  Fail(path, QString::fromLatin1(msg ? msg : "damaged GIF data"));
}

// One canvas row: the background, with the frame's row (palette indices) drawn over it.
void ComposeRow(std::vector<QRgb>& row, QRgb background, const GifPixelType* frameRow,
                const GifImageDesc& d, const ColorMapObject* map, int transparentIndex) {
  std::fill(row.begin(), row.end(), background);
  if (!frameRow) return;
  for (int x = 0; x < d.Width; ++x) {
    const int sx = d.Left + x;
    if (sx < 0 || sx >= int(row.size())) continue;
    const int index = frameRow[x];
    if (index == transparentIndex || index >= map->ColorCount) continue;
    const GifColorType& c = map->Colors[index];
    row[size_t(sx)] = qRgb(c.Red, c.Green, c.Blue);
  }
}

// The thumbnail decode: frame lines straight into a BoxReducer of the canvas, so neither the
// frame's indices nor the full canvas are held.
QImage DecodeFrameReduced(const QString& path, GifFileType* gif, const ColorMapObject* map,
                          int transparentIndex, QRgb background, int reduction) {
  const GifImageDesc& d = gif->Image;
  const int width = gif->SWidth, height = gif->SHeight;
  BoxReducer reducer(width, height, reduction, transparentIndex >= 0,
                     d.Interlace ? BoxReducer::Order::Any : BoxReducer::Order::TopDown);
  std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
  std::vector<QRgb> row(static_cast<size_t>(width));
  auto readLine = [&](int y) {
    if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) GifFail(path, gif);
    ComposeRow(row, background, line.data(), d, map, transparentIndex);
    reducer.AddRow(d.Top + y, row.data(), false);
  };
  const int frameEnd = std::min(height, d.Top + d.Height);
  for (int y = 0; y < std::min(height, std::max(0, d.Top)); ++y) {  // above the frame
    ComposeRow(row, background, nullptr, d, map, transparentIndex);
    reducer.AddRow(y, row.data(), false);
  }
  if (d.Interlace) {
    static constexpr int kOffsets[] = {0, 4, 2, 1}, kSteps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kOffsets[pass]; y < d.Height; y += kSteps[pass]) readLine(y);
  } else {
    for (int y = 0; y < d.Height; ++y) readLine(y);
  }
  for (int y = std::max(0, frameEnd); y < height; ++y) {  // below the frame
    ComposeRow(row, background, nullptr, d, map, transparentIndex);
    reducer.AddRow(y, row.data(), false);
  }
  QImage image = reducer.Take();
  if (image.isNull()) Fail(path, QStringLiteral("out of memory"));
  return image;
}

}  // namespace

HeaderFacts GifHeader(const QString& path) {
  auto h = Open(path);
  return {h->gif->SWidth, h->gif->SHeight, 0};
}

QImage DecodeGif(const QString& path, const LoadOptions& options) {
  auto h = Open(path);
  GifFileType* gif = h->gif;
  CheckPixelCount(path, gif->SWidth, gif->SHeight);
  int transparentIndex = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) GifFail(path, gif);
    if (type == TERMINATE_RECORD_TYPE) Fail(path, QStringLiteral("the GIF file holds no picture"));
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) GifFail(path, gif);
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparentIndex = gcb.TransparentColor;
      }
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) GifFail(path, gif);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) GifFail(path, gif);
    const GifImageDesc& d = gif->Image;
    CheckPixelCount(path, d.Width, d.Height);
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map) Fail(path, QStringLiteral("the GIF file has no colour table"));
    const bool alpha = transparentIndex >= 0;
    QRgb background = qRgba(0, 0, 0, 0);
    if (!alpha && gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
      const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
      background = qRgb(c.Red, c.Green, c.Blue);
    }
    if (const int reduction = ReductionToCover(gif->SWidth, gif->SHeight, options.targetWidth,
                                               options.targetHeight);
        reduction > 1)
      return DecodeFrameReduced(path, gif, map, transparentIndex, background, reduction);
    std::vector<GifPixelType> pixels(size_t(d.Width) * d.Height);
    if (d.Interlace) {
      static constexpr int kOffsets[] = {0, 4, 2, 1}, kSteps[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = kOffsets[pass]; y < d.Height; y += kSteps[pass])
          if (DGifGetLine(gif, pixels.data() + size_t(y) * d.Width, d.Width) == GIF_ERROR) GifFail(path, gif);
    } else {
      for (int y = 0; y < d.Height; ++y)
        if (DGifGetLine(gif, pixels.data() + size_t(y) * d.Width, d.Width) == GIF_ERROR) GifFail(path, gif);
    }
    QImage image(gif->SWidth, gif->SHeight, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) Fail(path, QStringLiteral("out of memory"));
    image.fill(background);
    for (int y = 0; y < d.Height; ++y) {
      const int sy = d.Top + y;
      if (sy < 0 || sy >= image.height()) continue;
      auto* out = reinterpret_cast<QRgb*>(image.scanLine(sy));
      for (int x = 0; x < d.Width; ++x) {
        const int sx = d.Left + x;
        if (sx < 0 || sx >= image.width()) continue;
        const int index = pixels[size_t(y) * d.Width + x];
        if (index == transparentIndex) continue;
        if (index >= map->ColorCount) continue;  // damaged index: leave the background
        const GifColorType& c = map->Colors[index];
        out[sx] = qRgb(c.Red, c.Green, c.Blue);
      }
    }
    return image;
  }
}

}  // namespace tw::imaging_detail
