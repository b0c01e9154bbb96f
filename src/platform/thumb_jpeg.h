#pragma once
// Decoding of the small JPEGs the thumbnail cache stores, straight into the 24-bit RGB picture
// an item keeps (no 32-bit intermediate and conversion).
#include <QByteArray>
#include <QImage>

namespace tw {

// The JPEG as Format_RGB888; a null image when the bytes are no JPEG, or when it is larger than
// MaxSide on either side. Never throws.
QImage DecodeThumbJpegRgb888(const QByteArray& jpeg, int maxSide);

}  // namespace tw
