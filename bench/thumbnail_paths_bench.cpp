// Thumbnails per second on each path the loader can take for a camera-sized picture:
// the EXIF thumbnail, a DCT-scaled JPEG decode to a 160-pixel box, a full decode plus
// resampling, and the embedded preview of a camera RAW file. The corpus is generated into a
// temporary folder on first use (24 MP JPEGs with and without an EXIF thumbnail, one with
// orientation 6, and a 24 MP DNG with an embedded full-size JPEG preview).
#include "platform/imaging/imaging.h"
#include "platform/testing/test_media.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kBox = 160;

// A photo-like texture: smooth colour fields with fine grain, so that the JPEG entropy
// decoding cost resembles a real photograph's.
QImage CameraPicture(int w, int h, unsigned seed) {
  QImage image(w, h, QImage::Format_RGB32);
  unsigned state = seed * 2654435761u + 1;
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      state = state * 1664525u + 1013904223u;
      const int grain = int((state >> 24) % 25) - 12;
      const double fx = x / double(w), fy = y / double(h);
      const int r = int(128 + 90 * std::sin(6.0 * fx + seed) * std::cos(4.0 * fy)) + grain;
      const int g = int(128 + 80 * std::sin(5.0 * fy + 2.0 * fx)) + grain;
      const int b = int(128 + 70 * std::cos(7.0 * fx * fy + seed)) + grain;
      line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
    }
  }
  return image;
}

struct Corpus {
  QTemporaryDir dir;
  QString withThumb, withoutThumb, rotated, dng;

  Corpus() {
    tw::InitImagingLibraries();
    const QImage picture = CameraPicture(kWidth, kHeight, 1);
    const QImage thumb = tw::Resample(picture, 160, 107, tw::ResampleFilter::Bilinear);
    tw::SaveParameters q;
    q.jpegQuality = 92;
    withThumb = dir.filePath("with_thumb.jpg");
    withoutThumb = dir.filePath("without_thumb.jpg");
    rotated = dir.filePath("rotated.jpg");
    dng = dir.filePath("camera.dng");
    tw::SaveImage(picture, withThumb, q);
    tw::SaveImage(picture, withoutThumb, q);
    tw::SaveImage(picture, rotated, q);
    tw::ExifEdit edit;
    edit.thumbnail = thumb;
    edit.dateTimeOriginal = QStringLiteral("2024:05:06 08:00:00");
    tw::WriteExif(withThumb, edit);
    edit.orientation = 6;
    tw::WriteExif(rotated, edit);
    // Most cameras store a full-size JPEG preview.
    tw::WriteTestDng(dng, kWidth, kHeight, picture, 1, true);
    std::fprintf(stderr, "corpus: %s (%lld bytes per JPEG)\n", qPrintable(dir.path()),
                 static_cast<long long>(QFileInfo(withThumb).size()));
  }
};

Corpus& TheCorpus() {
  static Corpus corpus;
  return corpus;
}

QImage FitBox(const QImage& image) {
  if (image.isNull()) return image;
  const double ratio = double(image.width()) / image.height();
  const int w = ratio > 1 ? kBox : std::max(1, int(std::nearbyint(kBox * ratio)));
  const int h = ratio > 1 ? std::max(1, int(std::nearbyint(kBox / ratio))) : kBox;
  return tw::Resample(image, w, h, tw::ResampleFilter::Lanczos3);
}

void BM_ExifThumbnail(benchmark::State& state) {
  const QString path = TheCorpus().withThumb;
  tw::LoadOptions o;
  o.getThumbnail = true;
  for (auto _ : state) benchmark::DoNotOptimize(FitBox(tw::LoadImage(path, o)));
  state.SetItemsProcessed(state.iterations());
}

void BM_ReadImageInfoWithThumbnail(benchmark::State& state) {
  const QString path = TheCorpus().rotated;
  for (auto _ : state) benchmark::DoNotOptimize(tw::ReadImageInfo(path));
  state.SetItemsProcessed(state.iterations());
}

void BM_DctScaledDecodeTo160(benchmark::State& state) {
  const QString path = TheCorpus().withoutThumb;
  tw::LoadOptions o;
  o.jpegScale = 0;
  o.targetWidth = o.targetHeight = kBox;
  for (auto _ : state) benchmark::DoNotOptimize(FitBox(tw::LoadImage(path, o)));
  state.SetItemsProcessed(state.iterations());
}

void BM_FullDecodeAndResample(benchmark::State& state) {
  const QString path = TheCorpus().withoutThumb;
  for (auto _ : state) benchmark::DoNotOptimize(FitBox(tw::LoadImage(path, {})));
  state.SetItemsProcessed(state.iterations());
}

void BM_RawEmbeddedPreview(benchmark::State& state) {
  const QString path = TheCorpus().dng;
  tw::LoadOptions o;
  o.getThumbnail = true;
  for (auto _ : state) benchmark::DoNotOptimize(FitBox(tw::LoadImage(path, o)));
  state.SetItemsProcessed(state.iterations());
}

// The preview decoded at the DCT reduction that covers the box, as the thumbnail loader asks.
void BM_RawEmbeddedPreviewForBox(benchmark::State& state) {
  const QString path = TheCorpus().dng;
  tw::LoadOptions o;
  o.getThumbnail = true;
  o.targetWidth = o.targetHeight = kBox;
  for (auto _ : state) benchmark::DoNotOptimize(FitBox(tw::LoadImage(path, o)));
  state.SetItemsProcessed(state.iterations());
}

void BM_RawHalfSizeDecode(benchmark::State& state) {
  const QString path = TheCorpus().dng;
  tw::LoadOptions o;
  o.rawHalfSize = true;
  o.raw.quickInterpolate = true;
  o.raw.useAutoWB = true;
  for (auto _ : state) benchmark::DoNotOptimize(FitBox(tw::LoadImage(path, o)));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ExifThumbnail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadImageInfoWithThumbnail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DctScaledDecodeTo160)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullDecodeAndResample)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_RawEmbeddedPreview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawEmbeddedPreviewForBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawHalfSizeDecode)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
