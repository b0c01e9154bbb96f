#pragma once
// Decoding pictures and thumbnails that come from a camera: outside input, so only known
// signatures are decoded (each with its own reader, no guessing) and Qt's allocation limit
// bounds the pixel count.

#include <QByteArray>
#include <QImage>

namespace tw::camera_detail {

// The format name of `data` by its signature ("JPEG", "PNG", "TIFF", "GIF", "BMP"), or
// nullptr when it is none of these.
const char* CameraImageFormat(const QByteArray& data);

// The decoded picture, or a null image when the signature is unknown or decoding fails.
QImage DecodeCameraImage(const QByteArray& data);

}  // namespace tw::camera_detail
