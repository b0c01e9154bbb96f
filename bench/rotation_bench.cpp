// Cost of turning a camera-sized picture:
//  - a lossless JPEG turn of a 4000 x 3000 photo with EXIF and thumbnail, without and with a
//    4 MB motion-photo video after it (the end of the picture is found by reading its
//    coefficients once more, and the video is carried over);
//  - a turn by decoding of a 2000 x 1500 LZW TIFF with EXIF, rewritten with its metadata.
// Each iteration turns the same file a quarter further.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/imaging/imaging.h"
#include "platform/testing/test_pictures.h"

namespace {

QImage Photo(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x)
      row[x] = qRgb((x * 255) / width, (y * 255) / height, ((x ^ y) * 7) & 0xFF);
  }
  return image;
}

void LosslessJpegTurn(benchmark::State& state) {
  const qint64 trailerBytes = state.range(0);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("photo.jpg"));
  tw::SaveParameters params;
  params.jpegQuality = 92;
  tw::SaveImage(Photo(4000, 3000), path, params);
  tw::ExifEdit edit;
  edit.dateTimeOriginal = QStringLiteral("2024:01:02 03:04:05");
  edit.thumbnail = Photo(160, 120);
  tw::WriteExif(path, edit);
  if (trailerBytes > 0) {
    QFile file(path);
    file.open(QIODevice::Append);
    file.write(QByteArray(trailerBytes, '\x5A'));
  }
  for (auto _ : state) tw::LosslessJpegTransform(path, tw::JpegTransform::Rotate90Clockwise);
  state.SetLabel(trailerBytes > 0 ? "with 4 MB after the picture" : "picture only");
}
BENCHMARK(LosslessJpegTurn)->Arg(0)->Arg(4 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

void TiffRewriteKeepingMetadata(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("scan.tif"));
  tw::TestPictureRecipe recipe;
  recipe.picture = Photo(2000, 1500);
  recipe.compression = tw::TiffCompression::Lzw;
  tw::WriteTestPicture(path, recipe);
  tw::ExifEdit edit;
  edit.dateTimeOriginal = QStringLiteral("2024:01:02 03:04:05");
  edit.xpTitle = QStringLiteral("Bench");
  tw::WriteExif(path, edit);
  for (auto _ : state) {
    const QImage picture = tw::LoadImage(path, tw::LoadOptions{});
    tw::RewritePicture(tw::Rotate(picture, 270), path, tw::SaveParameters{});
  }
}
BENCHMARK(TiffRewriteKeepingMetadata)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
