#include "platform/camera/camera_image.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

QByteArray Encode(const char* format) {
  QImage image(6, 4, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

TEST(CameraImage, DecodesKnownSignaturesOnly) {
  for (const char* format : {"JPEG", "PNG", "TIFF", "BMP"}) {
    const QByteArray bytes = Encode(format);
    EXPECT_STREQ(tw::camera_detail::CameraImageFormat(bytes), format);
    EXPECT_EQ(tw::camera_detail::DecodeCameraImage(bytes).size(), QSize(6, 4)) << format;
  }
  // PPM decodes in Qt but is no camera format; garbage, empty and a cut JPEG header give nothing.
  const QByteArray jpeg = Encode("JPEG");
  for (const QByteArray& bad : {Encode("PPM"), QByteArray("garbage"), QByteArray(), jpeg.left(20)})
    EXPECT_TRUE(tw::camera_detail::DecodeCameraImage(bad).isNull()) << bad.left(8).toHex().toStdString();
}

}  // namespace
