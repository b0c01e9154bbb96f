// Camera RAW through LibRaw (thread-safe build): the embedded preview for thumbnails, or a
// development of the sensor data with the caller's RawParameters.
#include "platform/imaging/imaging_internal.h"

#include <QFile>

#include <memory>

#include <libraw/libraw.h>

namespace tw::imaging_detail {
namespace {

struct ProcessedImage {
  libraw_processed_image_t* p = nullptr;
  ~ProcessedImage() {
    if (p) LibRaw::dcraw_clear_mem(p);
  }
};

std::unique_ptr<LibRaw> Open(const QString& path) {
  auto raw = std::make_unique<LibRaw>(LIBRAW_OPIONS_NO_DATAERR_CALLBACK);
  const int rc = raw->open_file(QFile::encodeName(path).constData());
  if (rc != LIBRAW_SUCCESS) Fail(path, QString::fromLatin1(libraw_strerror(rc)));
  return raw;
}

QImage FromBitmap(const libraw_processed_image_t* p, const QString& path) {
  if (p->bits != 8 || (p->colors != 3 && p->colors != 1)) Fail(path, QStringLiteral("unexpected RAW output"));
  CheckPixelCount(path, p->width, p->height);
  const size_t need = size_t(p->width) * p->height * p->colors;
  if (p->data_size < need) Fail(path, QStringLiteral("incomplete RAW output"));
  QImage image(p->width, p->height, QImage::Format_RGB32);
  if (image.isNull()) Fail(path, QStringLiteral("out of memory"));
  const unsigned char* in = p->data;
  for (int y = 0; y < p->height; ++y) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < p->width; ++x, in += p->colors)
      out[x] = p->colors == 3 ? qRgb(in[0], in[1], in[2]) : qRgb(in[0], in[0], in[0]);
  }
  return image;
}

}  // namespace

HeaderFacts RawHeader(const QString& path) {
  auto raw = Open(path);
  const auto& s = raw->imgdata.sizes;
  HeaderFacts f{s.width, s.height, 0, 0};
  if (s.flip & 4) std::swap(f.width, f.height);  // stored turned a quarter
  // LibRaw's flip codes as EXIF orientations (the developed picture is already upright;
  // the embedded preview is not).
  switch (s.flip) {
    case 0: f.orientation = 1; break;
    case 3: f.orientation = 3; break;
    case 5: f.orientation = 8; break;
    case 6: f.orientation = 6; break;
    default: break;
  }
  return f;
}

QImage DecodeRaw(const QString& path, const LoadOptions& options) {
  auto raw = Open(path);
  if (options.getThumbnail) {
    // No preview is not an error: the caller falls back to developing the sensor data.
    if (raw->unpack_thumb() != LIBRAW_SUCCESS) return {};
    const auto& t = raw->imgdata.thumbnail;
    CheckPixelCount(path, std::max<int>(t.twidth, 1), std::max<int>(t.theight, 1));
    int err = 0;
    ProcessedImage img{raw->dcraw_make_mem_thumb(&err)};
    if (!img.p) return {};
    if (img.p->type == LIBRAW_IMAGE_JPEG) {
      // A camera preview is often the full sensor size: decode it at the DCT reduction that
      // still covers the caller's box (full size when there is none).
      LoadOptions reduced;
      reduced.jpegScale = 0;
      reduced.targetWidth = options.targetWidth;
      reduced.targetHeight = options.targetHeight;
      return DecodeJpegBytes(QByteArray(reinterpret_cast<const char*>(img.p->data), int(img.p->data_size)),
                             path, kMaxPixels, &reduced);
    }
    return FromBitmap(img.p, path);
  }
  const auto& s = raw->imgdata.sizes;
  CheckPixelCount(path, s.raw_width, s.raw_height);
  auto& p = raw->imgdata.params;
  const RawParameters& r = options.raw;
  p.half_size = options.rawHalfSize ? 1 : 0;
  p.use_auto_wb = r.useAutoWB ? 1 : 0;
  p.use_camera_wb = r.useCameraWB ? 1 : 0;
  p.four_color_rgb = r.fourColorRGB ? 1 : 0;
  p.user_qual = r.quickInterpolate ? 0 : -1;  // 0 = bilinear; -1 = LibRaw's default (AHD)
  p.bright = float(r.bright);
  p.gamm[0] = r.gamma > 0 ? r.gamma : 0.45;
  // The red and blue scales are chromatic-aberration factors (dcraw -C), never user_mul:
  // those are absolute channel multipliers and would override the white balance.
  p.aber[0] = r.redScale > 0 ? 1.0 / r.redScale : 1.0;
  p.aber[2] = r.blueScale > 0 ? 1.0 / r.blueScale : 1.0;
  p.no_auto_bright = r.autoAdjustColors ? 0 : 1;
  p.output_bps = 8;
  int rc = raw->unpack();
  if (rc == LIBRAW_SUCCESS) rc = raw->dcraw_process();
  if (rc != LIBRAW_SUCCESS) Fail(path, QString::fromLatin1(libraw_strerror(rc)));
  int err = 0;
  ProcessedImage img{raw->dcraw_make_mem_image(&err)};
  if (!img.p) Fail(path, QString::fromLatin1(libraw_strerror(err)));
  return FromBitmap(img.p, path);
}

}  // namespace tw::imaging_detail
