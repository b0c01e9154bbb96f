#include "platform/thumb_jpeg.h"

#include <turbojpeg.h>

namespace tw {
namespace {

// One decompressor per thread, made on first use: setting one up costs about as much as
// decoding a small thumbnail, and the grid decodes many in a row while it scrolls. A handle is
// reusable after an error (TurboJPEG aborts the decode it was in).
struct Decompressor {
  tjhandle handle = tjInitDecompress();
  ~Decompressor() {
    if (handle) tjDestroy(handle);
  }
};

}  // namespace

QImage DecodeThumbJpegRgb888(const QByteArray& jpeg, int maxSide) {
  if (jpeg.isEmpty()) return {};
  thread_local Decompressor decompressor;
  tjhandle handle = decompressor.handle;
  if (!handle) return {};
  QImage image;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
  const auto size = static_cast<unsigned long>(jpeg.size());
  if (tjDecompressHeader3(handle, data, size, &width, &height, &subsampling, &colorspace) == 0 &&
      width > 0 && height > 0 && width <= maxSide && height <= maxSide &&
      colorspace != TJCS_CMYK && colorspace != TJCS_YCCK) {
    image = QImage(width, height, QImage::Format_RGB888);
    // Accurate DCT and smooth upsampling: the same pixels as libjpeg's defaults.
    // A warning (damaged data that still decodes, as libjpeg itself accepts) keeps the picture.
    if (image.isNull() ||
        (tjDecompress2(handle, data, size, image.bits(), width, int(image.bytesPerLine()), height,
                       TJPF_RGB, 0) != 0 &&
         tjGetErrorCode(handle) != TJERR_WARNING))
      image = QImage();
  }
  return image;
}

}  // namespace tw
