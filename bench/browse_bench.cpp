// Browsing a folder of camera-sized JPEGs with the grid, its background loader and its cache:
// half of the files carry an EXIF thumbnail (loaded from it), half do not (decoded at a reduced
// scale). Measured from BrowseFolder:
//   Cold   every thumbnail loaded, empty cache (each thumbnail decoded and stored);
//   Warm   every thumbnail loaded by a second grid over the same cache (all from the cache);
// and, as counters of each, the time until the first screenful of items is loaded.
// The pictures are in the system's file cache in both runs (they were just written): "cold"
// means an empty thumbnail cache, not a cold disk.
//
// Environment: TW_BROWSE_BENCH_FILES = number of files (default 2000), TW_BROWSE_BENCH_SIZE =
// "4000x3000" (the picture size), TW_BROWSE_BENCH_MIX = "both" (default: every other file with
// an EXIF thumbnail), "exif" (all with one) or "plain" (none).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "platform/imaging/imaging.h"
#include "platform/main_thread_invoker.h"
#include "thumbs/ui/lumigrid.h"

namespace {

struct Fixture {
  QTemporaryDir root;
  QString pics, cache;
  int files = 2000;
  QSize size{4000, 3000};
  QString mix = QStringLiteral("both");
  bool ready = false;
  bool cacheFilled = false;
};

Fixture& Fix() {
  static Fixture f;
  return f;
}

// A photo-like picture: smooth gradients with fine noise, so it compresses like a photo.
QImage PhotoLike(QSize Size) {
  QImage img(Size, QImage::Format_RGB888);
  QRandomGenerator rng(42);
  for (int y = 0; y < Size.height(); ++y) {
    uchar* line = img.scanLine(y);
    for (int x = 0; x < Size.width(); ++x) {
      const int n = int(rng.bounded(24)) - 12;
      line[3 * x] = uchar(std::clamp(x * 255 / Size.width() + n, 0, 255));
      line[3 * x + 1] = uchar(std::clamp(y * 255 / Size.height() + n, 0, 255));
      line[3 * x + 2] = uchar(std::clamp(((x + y) / 7) % 256 + n, 0, 255));
    }
  }
  return img;
}

QByteArray ReadAll(const QString& Path) {
  QFile f(Path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// Two template files (with and without an EXIF thumbnail), copied under every name: the
// loader's work per file is the same as for distinct pictures, and writing stays quick.
void Prepare() {
  Fixture& f = Fix();
  if (f.ready) return;
  if (const QByteArray n = qgetenv("TW_BROWSE_BENCH_FILES"); !n.isEmpty()) f.files = n.toInt();
  if (const QByteArray s = qgetenv("TW_BROWSE_BENCH_SIZE"); !s.isEmpty()) {
    const QList<QByteArray> wh = s.split('x');
    if (wh.size() == 2) f.size = QSize(wh[0].toInt(), wh[1].toInt());
  }
  if (const QByteArray m = qgetenv("TW_BROWSE_BENCH_MIX"); !m.isEmpty()) f.mix = QString::fromLatin1(m);
  f.pics = f.root.filePath(QStringLiteral("pics"));
  f.cache = f.root.filePath(QStringLiteral("cache"));
  QDir().mkpath(f.pics);
  QDir().mkpath(f.cache);

  QElapsedTimer t;
  t.start();
  const QImage photo = PhotoLike(f.size);
  const QString plain = f.root.filePath(QStringLiteral("plain.jpg"));
  const QString withThumb = f.root.filePath(QStringLiteral("thumb.jpg"));
  tw::SaveParameters params;
  params.jpegQuality = 92;
  tw::SaveImage(photo, plain, params);
  tw::SaveImage(photo, withThumb, params);
  tw::ExifEdit edit;
  edit.thumbnail = photo.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  edit.dateTimeOriginal = QStringLiteral("2024:05:06 07:08:09");
  tw::WriteExif(withThumb, edit);
  const QByteArray plainBytes = ReadAll(plain);
  const QByteArray thumbBytes = ReadAll(withThumb);
  for (int i = 0; i < f.files; ++i) {
    // Alternating, so every screenful holds both kinds.
    QFile out(f.pics + QStringLiteral("/img_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    out.open(QIODevice::WriteOnly);
    const bool exif = f.mix == QStringLiteral("exif") || (f.mix != QStringLiteral("plain") && i % 2 == 0);
    out.write(exif ? thumbBytes : plainBytes);
  }
  std::fprintf(stderr, "mix %s: ", qPrintable(f.mix));
  std::fprintf(stderr, "%d files of %dx%d (%.1f MB with, %.1f MB without EXIF thumbnail) in %.1f s\n",
               f.files, f.size.width(), f.size.height(), thumbBytes.size() / 1e6,
               plainBytes.size() / 1e6, t.elapsed() / 1000.0);
  f.ready = true;
}

// A grid as the main window sets it up, 1280 x 800.
std::unique_ptr<TLumigrid> MakeGrid() {
  auto grid = std::make_unique<TLumigrid>();
  grid->resize(1280, 800);
  grid->SetThumbSize(110);
  grid->SetBuffer_ThumbSize(160);
  grid->SetThumbsFrameSize(2);
  grid->SetThumbsSpacing(4);
  grid->SetShowCaptions(true);
  grid->SetMultiSelect(true);
  grid->SetSortType(stDateA);
  grid->SetDBLocation(Fix().cache);
  grid->SetDBTableName(QStringLiteral("LGthumbs2"));
  grid->SetDBActive(true);
  grid->show();
  return grid;
}

// Browses the folder; returns the seconds until every item was loaded and sets FirstScreen to
// the seconds until the first screenful was.
double BrowseOnce(double& FirstScreen) {
  auto grid = MakeGrid();
  bool finished = false;
  grid->OnfinishedLoading = [&](TLumigrid*) { finished = true; };
  QElapsedTimer t;
  t.start();
  grid->BrowseFolder(Fix().pics);
  FirstScreen = -1;
  const auto firstScreenLoaded = [&] {
    if (grid->VisibleCount() == 0) return false;
    const int last = std::min(grid->LastShownIndex(), grid->VisibleCount() - 1);
    for (int i = std::max(0, grid->FirstShownIndex()); i <= last; ++i)
      if (!grid->GetVisibleItem(i)->LoadDone) return false;
    return true;
  };
  tw::MainThreadInvoker::Instance().WaitServingUntil([&] {
    if (FirstScreen < 0 && firstScreenLoaded()) FirstScreen = t.nsecsElapsed() / 1e9;
    return finished;
  });
  const double all = t.nsecsElapsed() / 1e9;
  grid->StopLoading();
  return all;
}

void BM_BrowseCold(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    QDir(Fix().cache).removeRecursively();
    QDir().mkpath(Fix().cache);
    double first = 0;
    state.SetIterationTime(BrowseOnce(first));
    state.counters["first_screen_s"] = first;
    Fix().cacheFilled = true;
  }
  state.counters["files"] = Fix().files;
}

void BM_BrowseWarm(benchmark::State& state) {
  Prepare();
  if (!Fix().cacheFilled) {
    double first = 0;
    BrowseOnce(first);
    Fix().cacheFilled = true;
  }
  for (auto _ : state) {
    double first = 0;
    state.SetIterationTime(BrowseOnce(first));
    state.counters["first_screen_s"] = first;
  }
  state.counters["files"] = Fix().files;
}

BENCHMARK(BM_BrowseCold)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowseWarm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
