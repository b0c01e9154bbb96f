/*
 * Picks a picture's format from its leading bytes and decodes it with a reader fixed to that
 * format, so data with an unknown signature is never handed to any decoder.
 */
#include "platform/camera/camera_image.h"

#include <QBuffer>
#include <QImageReader>

namespace tw::camera_detail {

const char* CameraImageFormat(const QByteArray& data) {
  if (data.startsWith("\xff\xd8\xff")) return "JPEG";
  if (data.startsWith("\x89PNG\r\n\x1a\n")) return "PNG";
  if (data.startsWith(QByteArray("II*\0", 4)) || data.startsWith(QByteArray("MM\0*", 4)))
    return "TIFF";
  if (data.startsWith("GIF87a") || data.startsWith("GIF89a")) return "GIF";
  if (data.startsWith("BM")) return "BMP";
  return nullptr;
}

QImage DecodeCameraImage(const QByteArray& data) {
  const char* format = CameraImageFormat(data);
  if (!format) return {};
  QByteArray copy = data;  // QBuffer needs a non-const array
  QBuffer buffer(&copy);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&buffer, format);
  // Stops the reader from switching formats by inspecting the content, so only the decoder chosen
  // by the signature runs.
  reader.setDecideFormatFromContent(false);
  return reader.read();  // null on failure; Qt's allocation limit refuses huge pictures
}

}  // namespace tw::camera_detail
