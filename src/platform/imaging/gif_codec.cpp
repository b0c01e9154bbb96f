// GIF through giflib: the first frame, drawn onto the logical screen. Only the records up to
// the first image are read, so a long animation costs no more than its first frame.
#include "platform/imaging/box_reducer.h"
#include "platform/imaging/imaging_internal.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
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

// One row of the canvas from column originX on: the background, with the frame's row (palette
// indices) drawn over it.
void ComposeRow(std::vector<QRgb>& row, int originX, QRgb background, const GifPixelType* frameRow,
                const GifImageDesc& d, const ColorMapObject* map, int transparentIndex) {
  std::fill(row.begin(), row.end(), background);
  if (!frameRow) return;
  for (int x = 0; x < d.Width; ++x) {
    const int sx = d.Left + x - originX;
    if (sx < 0 || sx >= int(row.size())) continue;
    const int index = frameRow[x];
    if (index == transparentIndex || index >= map->ColorCount) continue;
    const GifColorType& c = map->Colors[index];
    row[size_t(sx)] = qRgb(c.Red, c.Green, c.Blue);
  }
}

// The first multiple of `factor` at or after n, or `limit` when that is smaller.
int BlockEnd(int n, int factor, int limit) {
  return int(std::min<std::int64_t>(limit, (std::int64_t(n) + factor - 1) / factor * factor));
}

// The thumbnail decode: frame lines straight into a BoxReducer, so neither the frame's indices
// nor the full canvas are held. A block of the canvas that the frame does not reach reduces to
// the background itself, so only the blocks the frame touches are composed and reduced (a few
// bytes can declare a screen of 200 megapixels around a frame of one pixel); the rest of the
// reduced picture is filled with the background. Those blocks start on block boundaries, so
// each is the very block the whole canvas would give.
QImage DecodeFrameReduced(const QString& path, GifFileType* gif, const ColorMapObject* map,
                          int transparentIndex, QRgb background, int reduction) {
  const GifImageDesc& d = gif->Image;
  const int width = gif->SWidth, height = gif->SHeight;
  const bool alpha = transparentIndex >= 0;
  QImage image((width + reduction - 1) / reduction, (height + reduction - 1) / reduction,
               alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (image.isNull()) Fail(path, QStringLiteral("out of memory"));
  // What a block of background alone reduces to (opaque where the picture has no alpha).
  image.fill(alpha ? qPremultiply(background) : background | 0xff000000u);
  // The frame on the screen, and the blocks it touches.
  const int frameLeft = std::max(0, d.Left), frameRight = std::min(width, d.Left + d.Width);
  const int frameTop = std::max(0, d.Top), frameBottom = std::min(height, d.Top + d.Height);
  const bool onScreen = frameLeft < frameRight && frameTop < frameBottom;
  const int left = frameLeft / reduction * reduction, right = BlockEnd(frameRight, reduction, width);
  const int top = frameTop / reduction * reduction, bottom = BlockEnd(frameBottom, reduction, height);
  BoxReducer reducer(onScreen ? right - left : 0, onScreen ? bottom - top : 0, reduction, alpha,
                     d.Interlace ? BoxReducer::Order::Any : BoxReducer::Order::TopDown);
  std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
  std::vector<QRgb> row(static_cast<size_t>(onScreen ? right - left : 0));
  auto addBackground = [&](int y) {
    ComposeRow(row, left, background, nullptr, d, map, transparentIndex);
    reducer.AddRow(y - top, row.data(), false);
  };
  // Every line of the frame is read, also off the screen, so a damaged frame still fails.
  auto readLine = [&](int y) {
    if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) GifFail(path, gif);
    if (!onScreen) return;
    ComposeRow(row, left, background, line.data(), d, map, transparentIndex);
    reducer.AddRow(d.Top + y - top, row.data(), false);
  };
  if (onScreen)
    for (int y = top; y < frameTop; ++y) addBackground(y);  // above the frame
  if (d.Interlace) {
    static constexpr int kOffsets[] = {0, 4, 2, 1}, kSteps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kOffsets[pass]; y < d.Height; y += kSteps[pass]) readLine(y);
  } else {
    for (int y = 0; y < d.Height; ++y) readLine(y);
  }
  if (!onScreen) return image;
  for (int y = frameBottom; y < bottom; ++y) addBackground(y);  // below the frame
  const QImage blocks = reducer.Take();
  if (blocks.isNull()) Fail(path, QStringLiteral("out of memory"));
  for (int y = 0; y < blocks.height(); ++y)
    std::copy_n(reinterpret_cast<const QRgb*>(blocks.constScanLine(y)), blocks.width(),
                reinterpret_cast<QRgb*>(image.scanLine(top / reduction + y)) + left / reduction);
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
