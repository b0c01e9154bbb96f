#pragma once
// An item's thumbnail: the picture, held either decoded (24-bit RGB pixels) or, while it is off
// screen, only as its compressed form, the JPEG bytes that the thumbnail cache stores (a few
// kilobytes instead of 58 KB for 160 x 120). Asking for the pixels of a compact picture decodes
// it again, so a compact picture shows exactly what a load from the cache would show.
//
// It reads like the QImage it replaces (width, height, isNull, conversion to const QImage&);
// writing a picture (assigning an image, fill, Edit) drops the compressed form, which then no
// longer matches. Not thread-safe: like the item, it is used by one thread at a time.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

// Quality of the stored JPEG thumbnails.
inline constexpr int kCacheThumbQuality = 88;
// A stored thumbnail larger than this on either side is not one of ours: it is not decoded.
inline constexpr int kCacheThumbMaxSide = 4096;

// The thumbnail as JPEG bytes (quality 88, optimised Huffman tables); empty for an empty image.
QByteArray EncodeCacheThumb(const QImage& image);
// A stored thumbnail, or a null image when the bytes are not a JPEG of a sane size.
QImage DecodeCacheThumb(const QByteArray& jpeg);
// A stored thumbnail as the item's 24-bit RGB bitmap; null when it does not decode.
QImage DecodeCacheThumbForItem(const QByteArray& jpeg);

class TThumbPicture {
 public:
  TThumbPicture() = default;
  TThumbPicture(const QImage& Image) : pixels_(Image) {}  // NOLINT: reads as the QImage it was
  TThumbPicture& operator=(const QImage& Image);

  // ---- Reading, as a QImage
  operator const QImage&() const { return Image(); }  // NOLINT
  // The pixels, decoded again when the picture is compact (a grey picture of its size when the
  // bytes do not decode).
  const QImage& Image() const;
  // The pixels for a passing use (printing): a compact picture is decoded for the caller only
  // and stays compact.
  QImage PixelsOnce() const;
  bool isNull() const { return pixels_.isNull() && jpeg_.isEmpty(); }
  int width() const { return pixels_.isNull() ? size_.width() : pixels_.width(); }
  int height() const { return pixels_.isNull() ? size_.height() : pixels_.height(); }
  QSize size() const { return QSize(width(), height()); }
  QImage::Format format() const { return Image().format(); }
  qint64 cacheKey() const { return Image().cacheKey(); }
  QColor pixelColor(int X, int Y) const { return Image().pixelColor(X, Y); }
  QRgb pixel(int X, int Y) const { return Image().pixel(X, Y); }
  QImage copy() const { return Image().copy(); }
  QImage copy(const QRect& R) const { return Image().copy(R); }
  bool hasAlphaChannel() const { return Image().hasAlphaChannel(); }
  QImage convertToFormat(QImage::Format F) const { return Image().convertToFormat(F); }
  QImage scaled(int W, int H, Qt::AspectRatioMode A = Qt::IgnoreAspectRatio,
                Qt::TransformationMode T = Qt::FastTransformation) const {
    return Image().scaled(W, H, A, T);
  }
  bool operator==(const QImage& Other) const { return Image() == Other; }

  // ---- Writing
  // The pixels to change in place (the compressed form is dropped).
  QImage& Edit();
  void fill(const QColor& Color) { Edit().fill(Color); }
  // A copy that shares nothing writable with this one: the pixels are copied, the compressed
  // bytes (never written) are shared.
  TThumbPicture Detached() const;

  // ---- The compact form
  const QByteArray& Compressed() const { return jpeg_; }
  bool IsDecoded() const { return !pixels_.isNull(); }
  // Pixels together with their compressed form (Jpeg encodes Pixels, or Pixels were decoded
  // from Jpeg).
  void Set(QImage Pixels, QByteArray Jpeg);
  // The compressed form only (its size read from its header). False, and the picture left
  // empty, when the bytes are not a JPEG of a sane size.
  bool SetCompressed(QByteArray Jpeg);
  // Encodes the pixels when the compressed form is missing (for the cache and for Compact).
  void EnsureCompressed();
  // Drops the pixels when the compressed form is kept; true when pixels were dropped.
  bool Compact();
  // Bytes held (pixels and compressed form).
  qint64 HeldBytes() const;

 private:
  QByteArray jpeg_;
  QSize size_;  // of the compressed form
  mutable QImage pixels_;
};
