#include "thumbs/core/thumb_picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include "platform/thumb_jpeg.h"

namespace {

// What a compressed picture that no longer decodes shows: grey of its size.
const QColor kUndecodableColor(208, 208, 208);

// A JPEG stream opens with its start-of-image marker followed by another marker.
bool StartsLikeJpeg(const QByteArray& bytes) {
  return bytes.size() >= 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8 &&
         uchar(bytes[2]) == 0xFF;
}

QImage ReaderFor(QBuffer& buffer, const QByteArray& jpeg, QSize* size) {
  // JPEG only, whatever the bytes claim to be, and never a picture larger than a thumbnail: the
  // bytes come from the cache file, which anything may have damaged or written. Qt's reader
  // falls back to guessing the format from the content when the named one fails, and a GIF or
  // PNG of a few bytes can declare a picture of gigabytes, so guessing is switched off too.
  if (!StartsLikeJpeg(jpeg)) return {};
  buffer.setData(jpeg);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "jpeg");
  reader.setDecideFormatFromContent(false);
  reader.setAutoDetectImageFormat(false);
  reader.setAutoTransform(false);
  const QSize s = reader.size();
  if (!s.isValid() || s.width() > kCacheThumbMaxSide || s.height() > kCacheThumbMaxSide)
    return {};
  if (size) {
    *size = s;
    return {};
  }
  QImage image;
  if (!reader.read(&image)) return {};
  return image;
}

}  // namespace

QByteArray EncodeCacheThumb(const QImage& image) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return {};
  // Qt's JPEG writer (libjpeg underneath) takes the quality and optimised Huffman tables; it has
  // no smoothing setting, so thumbnails are stored unsmoothed.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(kCacheThumbQuality);
  writer.setOptimizedWrite(true);
  if (!writer.write(image.convertToFormat(QImage::Format_RGB888))) return {};
  return bytes;
}

QImage DecodeCacheThumb(const QByteArray& jpeg) {
  if (jpeg.isEmpty()) return {};
  QBuffer buffer;
  return ReaderFor(buffer, jpeg, nullptr);
}

QImage DecodeCacheThumbForItem(const QByteArray& jpeg) {
  // Straight to the item's format; Qt's reader (32-bit, then converted) only for the rare JPEG
  // the direct decode refuses.
  QImage direct = tw::DecodeThumbJpegRgb888(jpeg, kCacheThumbMaxSide);
  if (!direct.isNull()) return direct;
  const QImage image = DecodeCacheThumb(jpeg);
  if (image.width() <= 0 || image.height() <= 0) return {};
  return image.format() == QImage::Format_RGB888 ? image
                                                 : image.convertToFormat(QImage::Format_RGB888);
}

TThumbPicture& TThumbPicture::operator=(const QImage& Image) {
  pixels_ = Image;
  jpeg_.clear();
  size_ = QSize();
  return *this;
}

const QImage& TThumbPicture::Image() const {
  if (pixels_.isNull() && !jpeg_.isEmpty()) {
    pixels_ = DecodeCacheThumbForItem(jpeg_);
    if (pixels_.size() != size_) {
      pixels_ = QImage(size_, QImage::Format_RGB888);
      pixels_.fill(kUndecodableColor);
    }
  }
  return pixels_;
}

QImage TThumbPicture::PixelsOnce() const {
  if (!pixels_.isNull() || jpeg_.isEmpty()) return pixels_;
  TThumbPicture passing;
  passing.jpeg_ = jpeg_;
  passing.size_ = size_;
  return passing.Image();
}

QImage& TThumbPicture::Edit() {
  Image();
  jpeg_.clear();
  size_ = QSize();
  return pixels_;
}

TThumbPicture TThumbPicture::Detached() const {
  TThumbPicture copy;
  copy.jpeg_ = jpeg_;
  copy.size_ = size_;
  copy.pixels_ = pixels_.copy();
  return copy;
}

void TThumbPicture::Set(QImage Pixels, QByteArray Jpeg) {
  pixels_ = std::move(Pixels);
  jpeg_ = std::move(Jpeg);
  size_ = jpeg_.isEmpty() ? QSize() : pixels_.size();
}

bool TThumbPicture::SetCompressed(QByteArray Jpeg) {
  pixels_ = QImage();
  jpeg_.clear();
  size_ = QSize();
  if (Jpeg.isEmpty()) return false;
  QBuffer buffer;
  QSize size;
  ReaderFor(buffer, Jpeg, &size);
  if (size.isEmpty()) return false;
  jpeg_ = std::move(Jpeg);
  size_ = size;
  return true;
}

void TThumbPicture::EnsureCompressed() {
  if (!jpeg_.isEmpty() || pixels_.isNull() || pixels_.width() <= 0 || pixels_.height() <= 0)
    return;
  jpeg_ = EncodeCacheThumb(pixels_);
  size_ = jpeg_.isEmpty() ? QSize() : pixels_.size();
}

bool TThumbPicture::Compact() {
  if (jpeg_.isEmpty() || pixels_.isNull()) return false;
  pixels_ = QImage();
  return true;
}

qint64 TThumbPicture::HeldBytes() const {
  return qint64(jpeg_.size()) + (pixels_.isNull() ? 0 : pixels_.sizeInBytes());
}
