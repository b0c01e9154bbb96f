// TIFF (and TIFF-wrapped fax) through libtiff. Errors go to a per-handle handler that keeps
// the message (libtiff's default prints to stderr); warnings are muted.
#include "platform/imaging/box_reducer.h"
#include "platform/imaging/imaging_internal.h"

#include <QFile>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

#include <tiffio.h>

namespace tw::imaging_detail {
namespace {

struct TiffMessages {
  std::string error;
};

int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* m = static_cast<TiffMessages*>(user);
  if (m->error.empty()) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    m->error = buf;
  }
  return 1;  // handled: nothing printed
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffHandle {
  TIFF* tif = nullptr;
  TiffMessages messages;
  ~TiffHandle() {
    if (tif) TIFFClose(tif);
  }
};

std::unique_ptr<TiffHandle> Open(const QString& path, const char* mode) {
  auto h = std::make_unique<TiffHandle>();
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(opts, OnError, &h->messages);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, OnWarning, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(kMaxPixels) * 4 + 65536);
  h->tif = TIFFOpenExt(QFile::encodeName(path).constData(), mode, opts);
  TIFFOpenOptionsFree(opts);
  if (!h->tif)
    Fail(path, h->messages.error.empty() ? QStringLiteral("not a readable TIFF file")
                                         : QString::fromStdString(h->messages.error));
  return h;
}

int DpiOf(TIFF* tif) {
  float res = 0;
  uint16_t unit = RESUNIT_INCH;
  if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &res) || res <= 0) return 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (unit == RESUNIT_CENTIMETER) return int(res * 2.54f + 0.5f);
  if (unit == RESUNIT_INCH) return int(res + 0.5f);
  return 0;
}

// The full-size decode: the whole raster at once.
QImage DecodeTiffWhole(const QString& path, TiffHandle& h, uint32_t w, uint32_t ht, bool alpha) {
  std::vector<uint32_t> raster(size_t(w) * ht);
  if (!TIFFReadRGBAImageOriented(h.tif, w, ht, raster.data(), ORIENTATION_TOPLEFT, 0))
    Fail(path, h.messages.error.empty() ? QStringLiteral("cannot decode the picture")
                                        : QString::fromStdString(h.messages.error));
  // libtiff returns associated (premultiplied) alpha packed as ABGR.
  QImage image(int(w), int(ht), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (image.isNull()) Fail(path, QStringLiteral("out of memory"));
  for (uint32_t y = 0; y < ht; ++y) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
    const uint32_t* in = raster.data() + size_t(y) * w;
    for (uint32_t x = 0; x < w; ++x)
      out[x] = qRgba(int(TIFFGetR(in[x])), int(TIFFGetG(in[x])), int(TIFFGetB(in[x])),
                     alpha ? int(TIFFGetA(in[x])) : 255);
  }
  return image;
}

struct RgbaImage {
  TIFFRGBAImage img{};
  bool begun = false;
  ~RgbaImage() {
    if (begun) TIFFRGBAImageEnd(&img);
  }
};

// The thumbnail decode: bands of rows through libtiff's RGBA interface into a BoxReducer, so
// only one band (a strip or a row of tiles) and the reduced picture are held at a time. The
// band is read in the file's own row order and flipped here the way TIFFReadRGBAImageOriented
// flips for a top-left result, so both decodes agree.
QImage DecodeTiffReduced(const QString& path, TiffHandle& h, uint32_t w, uint32_t ht, int reduction,
                         bool alpha) {
  RgbaImage rgba;
  char emsg[1024] = "";
  if (!TIFFRGBAImageBegin(&rgba.img, h.tif, 0, emsg)) Fail(path, QString::fromLatin1(emsg));
  rgba.begun = true;
  // Ask for the orientation of the file's own group, for which libtiff flips nothing.
  bool flipX = false, flipY = false;
  switch (rgba.img.orientation) {
    case ORIENTATION_TOPRIGHT: case ORIENTATION_RIGHTTOP:
      rgba.img.req_orientation = ORIENTATION_TOPRIGHT; flipX = true; break;
    case ORIENTATION_BOTRIGHT: case ORIENTATION_RIGHTBOT:
      rgba.img.req_orientation = ORIENTATION_BOTRIGHT; flipX = flipY = true; break;
    case ORIENTATION_BOTLEFT: case ORIENTATION_LEFTBOT:
      rgba.img.req_orientation = ORIENTATION_BOTLEFT; flipY = true; break;
    default:
      rgba.img.req_orientation = ORIENTATION_TOPLEFT; break;
  }
  uint32_t band = 0;
  if (TIFFIsTiled(h.tif)) TIFFGetField(h.tif, TIFFTAG_TILELENGTH, &band);
  else TIFFGetFieldDefaulted(h.tif, TIFFTAG_ROWSPERSTRIP, &band);
  // Whole strips or tile rows, so none is decoded twice; a strip of a few megapixels at most.
  band = std::clamp<uint32_t>(band, 1, std::max<uint32_t>(1, uint32_t(4'000'000 / std::max<uint32_t>(w, 1))));
  band = std::min(band, ht);
  std::vector<uint32_t> raster(size_t(w) * band);
  std::vector<QRgb> row(w);
  BoxReducer reducer(int(w), int(ht), reduction, alpha, BoxReducer::Order::TopDown);
  const uint32_t bands = (ht + band - 1) / band;
  for (uint32_t b = 0; b < bands; ++b) {
    // With a vertical flip the last file rows are the first picture rows.
    const uint32_t index = flipY ? bands - 1 - b : b;
    const uint32_t first = index * band, count = std::min(band, ht - first);
    rgba.img.row_offset = int(first);
    rgba.img.col_offset = 0;
    if (!TIFFRGBAImageGet(&rgba.img, raster.data(), w, count))
      Fail(path, h.messages.error.empty() ? QStringLiteral("cannot decode the picture")
                                         : QString::fromStdString(h.messages.error));
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t r = flipY ? count - 1 - i : i;
      const uint32_t* in = raster.data() + size_t(r) * w;
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t p = in[flipX ? w - 1 - x : x];
        // libtiff hands out associated (premultiplied) alpha.
        row[x] = qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), alpha ? int(TIFFGetA(p)) : 255);
      }
      const uint32_t fileRow = first + r;
      reducer.AddRow(int(flipY ? ht - 1 - fileRow : fileRow), row.data(), true);
    }
  }
  QImage image = reducer.Take();
  if (image.isNull()) Fail(path, QStringLiteral("out of memory"));
  return image;
}

}  // namespace

HeaderFacts TiffHeader(const QString& path) {
  auto h = Open(path, "rm");
  HeaderFacts f;
  uint32_t w = 0, ht = 0;
  TIFFGetField(h->tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(h->tif, TIFFTAG_IMAGELENGTH, &ht);
  f.width = int(std::min<uint32_t>(w, INT32_MAX));
  f.height = int(std::min<uint32_t>(ht, INT32_MAX));
  f.dpiX = DpiOf(h->tif);
  return f;
}

QImage DecodeTiff(const QString& path, const LoadOptions& options) {
  const bool colorManage = options.colorManage;
  auto h = Open(path, "rm");
  uint32_t w = 0, ht = 0;
  TIFFGetField(h->tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(h->tif, TIFFTAG_IMAGELENGTH, &ht);
  CheckPixelCount(path, w, ht);
  char emsg[1024] = "";
  if (!TIFFRGBAImageOK(h->tif, emsg)) Fail(path, QString::fromLatin1(emsg));
  uint16_t extra = 0;
  uint16_t* extraTypes = nullptr;
  TIFFGetFieldDefaulted(h->tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  QImage image;
  if (const int reduction = ReductionToCover(int(w), int(ht), options.targetWidth, options.targetHeight);
      reduction > 1) {
    image = DecodeTiffReduced(path, *h, w, ht, reduction, extra > 0);
  } else {
    image = DecodeTiffWhole(path, *h, w, ht, extra > 0);
  }
  if (const int dpi = DpiOf(h->tif); dpi > 0) {
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(image.dotsPerMeterX());
  }
  image = ToCanonical(image);
  uint16_t photometric = 0;
  TIFFGetFieldDefaulted(h->tif, TIFFTAG_PHOTOMETRIC, &photometric);
  uint32_t iccLength = 0;
  void* icc = nullptr;
  if (colorManage && photometric != PHOTOMETRIC_SEPARATED &&
      TIFFGetField(h->tif, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc)
    ApplyIccProfile(image, QByteArray(static_cast<const char*>(icc), int(iccLength)));
  return image;
}

void EncodeTiff(const QImage& source, const QString& path, const SaveParameters& params) {
  const QImage image = ToCanonical(source);
  const bool alpha = image.format() == QImage::Format_ARGB32;
  auto h = Open(path, "w");
  TIFF* tif = h->tif;
  const int samples = alpha ? 4 : 3;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  if (alpha) {
    const uint16_t types[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, types);
  }
  uint16_t compression = COMPRESSION_NONE;
  switch (params.tiffCompression) {
    case TiffCompression::None: compression = COMPRESSION_NONE; break;
    case TiffCompression::Lzw: compression = COMPRESSION_LZW; break;
    case TiffCompression::Deflate: compression = COMPRESSION_ADOBE_DEFLATE; break;
    case TiffCompression::PackBits: compression = COMPRESSION_PACKBITS; break;
    case TiffCompression::Jpeg: compression = alpha ? COMPRESSION_LZW : COMPRESSION_JPEG; break;
  }
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  if (compression == COMPRESSION_JPEG)
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, std::clamp(params.tiffJpegQuality, 1, 100));
  if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE)
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  if (params.dpiX > 0) {
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(params.dpiX));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(params.dpiY > 0 ? params.dpiY : params.dpiX));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  }
  if (!params.tiffDocumentName.isEmpty())
    TIFFSetField(tif, TIFFTAG_DOCUMENTNAME, params.tiffDocumentName.toUtf8().constData());
  if (!params.tiffImageDescription.isEmpty())
    TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, params.tiffImageDescription.toUtf8().constData());
  std::vector<uint8_t> row(size_t(image.width()) * samples);
  for (int y = 0; y < image.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      uint8_t* p = row.data() + size_t(x) * samples;
      p[0] = uint8_t(qRed(in[x]));
      p[1] = uint8_t(qGreen(in[x]));
      p[2] = uint8_t(qBlue(in[x]));
      if (alpha) p[3] = uint8_t(qAlpha(in[x]));
    }
    if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0)
      Fail(path, QString::fromStdString(h->messages.error));
  }
  if (!TIFFWriteDirectory(tif)) Fail(path, QString::fromStdString(h->messages.error));
  TIFFClose(tif);
  h->tif = nullptr;
  if (!h->messages.error.empty()) Fail(path, QString::fromStdString(h->messages.error));
}

}  // namespace tw::imaging_detail
