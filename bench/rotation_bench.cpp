// Cost of turning a camera-sized picture:
//  - a lossless JPEG turn of a 4000 x 3000 photo with EXIF and thumbnail, without and with a
//    4 MB motion-photo video after it (the end of the picture is found by reading its
//    coefficients once more, and the video is carried over);
//  - a turn by decoding of a 2000 x 1500 LZW TIFF with EXIF, rewritten with its metadata;
//  - the load a turn makes of a TIFF of a few dozen KB (64 pixels wide, 16-bit CMYK or 8-bit
//    RGB) whose 200 or 2000 one-row Deflate strips all point at one 64 KB stream that inflates
//    to 64 MB: refusing damaged data, its strips are checked, and the check must not inflate
//    that stream once for each strip.
// Each iteration turns the same file a quarter further.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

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
    tw::RewritePicture(tw::Rotate(picture, 270), path, tw::SaveParameters{}, tw::Orientation::QuarterClockwise());
  }
}
BENCHMARK(TiffRewriteKeepingMetadata)->Unit(benchmark::kMillisecond)->UseRealTime();

// A little-endian TIFF 64 pixels wide of `strips` one-row Deflate strips (8-bit RGB, or 16-bit
// CMYK), every one pointing at the same zlib stream of 64 MB of one byte.
QByteArray SharedStreamTiff(quint32 strips, bool cmyk16) {
  const QByteArray stream = qCompress(QByteArray(64 << 20, '\x40'), 9).mid(4);
  const quint16 samples = cmyk16 ? 4 : 3, bits = cmyk16 ? 16 : 8;
  struct Field {
    quint16 tag, type;
    quint32 count, value;  // the value itself, or where the values are
  };
  QByteArray tail;  // what follows the directory: the bit depths, offsets, counts and the stream
  const quint32 fieldCount = 9, tailAt = 8 + 2 + 12 * fieldCount + 4;
  auto put = [](QByteArray& to, quint32 value, int bytes) {
    for (int b = 0; b < bytes; ++b) to.append(char((value >> (8 * b)) & 0xff));
  };
  const quint32 bitsAt = tailAt, offsetsAt = bitsAt + 2u * samples, countsAt = offsetsAt + 4 * strips,
                streamAt = countsAt + 4 * strips;
  for (int i = 0; i < samples; ++i) put(tail, bits, 2);
  for (quint32 i = 0; i < strips; ++i) put(tail, streamAt, 4);
  for (quint32 i = 0; i < strips; ++i) put(tail, quint32(stream.size()), 4);
  tail.append(stream);
  const Field fields[fieldCount] = {
      {256, 4, 1, 64}, {257, 4, 1, strips}, {258, 3, samples, bitsAt}, {259, 3, 1, 8},
      {262, 3, 1, cmyk16 ? 5u : 2u}, {273, 4, strips, offsetsAt}, {277, 3, 1, samples},
      {278, 4, 1, 1}, {279, 4, strips, countsAt}};
  QByteArray tiff("II*\0", 4);
  put(tiff, 8, 4);
  put(tiff, fieldCount, 2);
  for (const Field& f : fields) {
    put(tiff, f.tag, 2);
    put(tiff, f.type, 2);
    put(tiff, f.count, 4);
    put(tiff, f.value, 4);  // a single SHORT sits in the entry's first two bytes, little-endian
  }
  put(tiff, 0, 4);
  return tiff + tail;
}

void TiffLoadRefusingDamageSharedStream(benchmark::State& state) {
  const auto strips = quint32(state.range(0));
  const bool cmyk16 = state.range(1) != 0;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("shared.tif"));
  QFile file(path);
  const QByteArray bytes = SharedStreamTiff(strips, cmyk16);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) std::abort();
  file.close();
  tw::LoadOptions refusing;
  refusing.refuseDamaged = true;
  bool refused = false;
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(tw::LoadImage(path, refusing));
      refused = false;
    } catch (const tw::ImageDamaged&) {
      refused = true;
    }
  }
  state.SetLabel(QStringLiteral("%1, %2 KB, %3").arg(cmyk16 ? "16-bit CMYK" : "8-bit RGB")
                     .arg(bytes.size() / 1024).arg(refused ? "refused" : "taken").toStdString());
}
BENCHMARK(TiffLoadRefusingDamageSharedStream)
    ->Args({200, 1})->Args({200, 0})->Args({2000, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
