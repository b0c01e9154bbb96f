// Time and peak memory of making a 160-pixel thumbnail from a 100-megapixel PNG, TIFF and
// JPEG (baseline and progressive): with the thumbnail box (row-by-row reduction for PNG and
// TIFF, DCT scaling for JPEG) and, for comparison, by decoding the whole picture first. More
// TIFF shapes: a 48-megapixel LZW picture stored as one strip (its samples interleaved, or each
// in a plane of its own) and as ordinary strips, and a 1.5 KB file whose one JPEG-compressed
// strip declares 16384 x 12207 pixels. Last, a GIF of a few dozen bytes whose one-pixel frame
// sits on a declared 14000 x 14000 screen.
//
// Each decode runs in a forked child so that its peak resident size belongs to that decode
// alone; the counter peak_MB is that peak minus the child's size at the start. The child first
// gives the heap's free pages back (they were the parent's, resident and counted at the start,
// and a buffer growing in them would go unseen), then restarts the kernel's peak count there
// (VmHWM, reset through /proc/self/clear_refs). The corpus (smooth, highly compressible
// pictures) is written once into a temporary folder; writing it takes a minute.
#include "platform/imaging/imaging.h"
#include "platform/testing/test_pictures.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSide = 10000, kBox = 160;  // 100 megapixels

// A GIF of 35 bytes: a 14000 x 14000 logical screen with a two-colour table, one white pixel
// at its top-left corner.
void WriteGifOnHugeScreen(const QString& path) {
  QByteArray gif("GIF89a");
  for (int v : {14000, 14000}) gif.append(char(v & 0xff)).append(char(v >> 8));
  gif.append("\x80\x00\x00", 3);
  gif.append("\x00\x00\x00\xff\xff\xff", 6);
  gif.append("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
  gif.append("\x02\x02\x44\x01\x00\x3b", 6);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(gif) != gif.size()) std::abort();
}

struct Corpus {
  QTemporaryDir dir;
  QString png, tiff, jpeg, progressiveJpeg, tiffOneStrip, tiffOneStripPlanes, tiffStrips,
      tiffClaimingSize, gifHugeScreen;

  Corpus() {
    png = dir.filePath("big.png");
    tiff = dir.filePath("big.tif");
    jpeg = dir.filePath("big.jpg");
    progressiveJpeg = dir.filePath("big_progressive.jpg");
    QImage picture(kSide, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y) {
      auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < kSide; ++x)
        line[x] = qRgb(x * 255 / kSide, y * 255 / kSide, 128 + int(100 * std::sin((x + y) * 0.002)));
    }
    tw::SaveParameters p;
    p.jpegQuality = 90;
    p.tiffCompression = tw::TiffCompression::Deflate;
    tw::SaveImage(picture, png, p);
    tw::SaveImage(picture, tiff, p);
    tw::SaveImage(picture, jpeg, p);
    p.jpegProgressive = true;
    tw::SaveImage(picture, progressiveJpeg, p);
    tw::TestPictureRecipe scan;
    scan.picture = picture.copy(0, 0, 8000, 6000);
    scan.compression = tw::TiffCompression::Lzw;
    tiffOneStrip = dir.filePath("scan_one_strip.tif");
    tw::WriteTestPicture(tiffOneStrip, scan);
    scan.tiffSeparatePlanes = true;
    tiffOneStripPlanes = dir.filePath("scan_one_strip_planes.tif");
    tw::WriteTestPicture(tiffOneStripPlanes, scan);
    scan.tiffSeparatePlanes = false;
    scan.tiffRowsPerStrip = 16;
    tiffStrips = dir.filePath("scan_strips.tif");
    tw::WriteTestPicture(tiffStrips, scan);
    tiffClaimingSize = dir.filePath("claims_200mp.tif");
    tw::WriteTestTiffClaimingSize(tiffClaimingSize, 16384, 12207);
    gifHugeScreen = dir.filePath("huge_screen.gif");
    WriteGifOnHugeScreen(gifHugeScreen);
    for (const QString& f : {png, tiff, jpeg, progressiveJpeg, tiffOneStrip, tiffOneStripPlanes,
                             tiffStrips, tiffClaimingSize, gifHugeScreen})
      std::fprintf(stderr, "%s: %lld bytes\n", qPrintable(f), static_cast<long long>(QFile(f).size()));
  }
};

Corpus& TheCorpus() {
  static Corpus corpus;
  return corpus;
}

// A size from /proc/self/status ("VmRSS", "VmHWM"), in KiB.
long StatusKiB(const char* field) {
  long kib = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, field, n) == 0 && line[n] == ':') kib = std::atol(line + n + 1);
    std::fclose(f);
  }
  return kib;
}

// Makes the current resident size the peak the kernel counts from.
void RestartPeak() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

struct ChildResult {
  double seconds = 0;
  double peakMiB = 0;
  bool ok = false;
};

// Loads `path` (with or without the thumbnail box) and fits it into the box, in a child.
ChildResult MeasureInChild(const QString& path, bool withBox) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    malloc_trim(0);
    RestartPeak();
    ChildResult r;
    const long before = StatusKiB("VmRSS");
    QElapsedTimer timer;
    timer.start();
    try {
      tw::LoadOptions o;
      if (withBox) {
        o.jpegScale = 0;
        o.targetWidth = o.targetHeight = kBox;
      }
      const QImage image = tw::LoadImage(path, o);
      const QImage thumb = tw::Resample(image, kBox, kBox, tw::ResampleFilter::Lanczos3);
      r.ok = !thumb.isNull();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    }
    r.seconds = timer.nsecsElapsed() / 1e9;
    r.peakMiB = double(StatusKiB("VmHWM") - before) / 1024.0;
    if (write(fds[1], &r, sizeof r) != sizeof r) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  ChildResult r;
  if (read(fds[0], &r, sizeof r) != sizeof r) r = {};
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return r;
}

// allowFailure: a hostile file, whose decode may end in an error; its time still counts.
void Run(benchmark::State& state, const QString& path, bool withBox, bool allowFailure = false) {
  double peak = 0;
  for (auto _ : state) {
    const ChildResult r = MeasureInChild(path, withBox);
    if (!r.ok && !allowFailure) state.SkipWithError("the decode failed");
    state.SetIterationTime(r.seconds);
    peak = std::max(peak, r.peakMiB);
  }
  state.counters["peak_MB"] = peak;
}

void BM_PngThumbnail(benchmark::State& s) { Run(s, TheCorpus().png, true); }
void BM_PngFullDecodeThenResample(benchmark::State& s) { Run(s, TheCorpus().png, false); }
void BM_TiffThumbnail(benchmark::State& s) { Run(s, TheCorpus().tiff, true); }
void BM_TiffFullDecodeThenResample(benchmark::State& s) { Run(s, TheCorpus().tiff, false); }
void BM_TiffOneStripThumbnail(benchmark::State& s) { Run(s, TheCorpus().tiffOneStrip, true); }
void BM_TiffOneStripPlanesThumbnail(benchmark::State& s) { Run(s, TheCorpus().tiffOneStripPlanes, true); }
void BM_TiffOrdinaryStripsThumbnail(benchmark::State& s) { Run(s, TheCorpus().tiffStrips, true); }
void BM_TiffClaiming200MpThumbnail(benchmark::State& s) { Run(s, TheCorpus().tiffClaimingSize, true, true); }
void BM_GifHugeScreenThumbnail(benchmark::State& s) { Run(s, TheCorpus().gifHugeScreen, true); }
void BM_JpegThumbnail(benchmark::State& s) { Run(s, TheCorpus().jpeg, true); }
void BM_JpegFullDecodeThenResample(benchmark::State& s) { Run(s, TheCorpus().jpeg, false); }
void BM_ProgressiveJpegThumbnail(benchmark::State& s) { Run(s, TheCorpus().progressiveJpeg, true); }
void BM_ProgressiveJpegFullDecodeThenResample(benchmark::State& s) { Run(s, TheCorpus().progressiveJpeg, false); }

#define TW_DECODE_BENCH(name) BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)
TW_DECODE_BENCH(BM_PngThumbnail);
TW_DECODE_BENCH(BM_PngFullDecodeThenResample);
TW_DECODE_BENCH(BM_TiffThumbnail);
TW_DECODE_BENCH(BM_TiffFullDecodeThenResample);
TW_DECODE_BENCH(BM_TiffOneStripThumbnail);
TW_DECODE_BENCH(BM_TiffOneStripPlanesThumbnail);
TW_DECODE_BENCH(BM_TiffOrdinaryStripsThumbnail);
TW_DECODE_BENCH(BM_TiffClaiming200MpThumbnail);
TW_DECODE_BENCH(BM_GifHugeScreenThumbnail);
TW_DECODE_BENCH(BM_JpegThumbnail);
TW_DECODE_BENCH(BM_JpegFullDecodeThenResample);
TW_DECODE_BENCH(BM_ProgressiveJpegThumbnail);
TW_DECODE_BENCH(BM_ProgressiveJpegFullDecodeThenResample);

}  // namespace
