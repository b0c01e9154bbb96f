// Background loader speed over a folder of generated JPEGs: a first load through the cache
// (decode and store), a load of a new grid from the cache (lookups and reads only; for
// pictures the program marks for a turn, also the read of each file's orientation tag that
// checks the cached mark), and a reload of a grid whose items are all loaded (list building and
// the walk, no decoding).
// Each figure is one whole run: list building, every step with its synchronised calls, the end.
#include <benchmark/benchmark.h>

#include "common/bench_loader_host.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTransform>

#include <algorithm>
#include <memory>

#include "platform/imaging/imaging.h"
#include "thumbs/core/extension_tables.h"
#include "thumbs/core/lumigrid_cache.h"
#include "thumbs/core/lumigrid_utils.h"
#include "thumbs/core/thumb.h"
#include "thumbs/core/thumbs_loader.h"
#include "thumbs/core/thumbs_loader_host.h"

namespace {

// The benchmark's grid: the shared host with 30 items on screen.
class BenchGrid : public BenchLoaderHost {
 public:
  explicit BenchGrid(LumigridCache* Cache) : BenchLoaderHost(Cache, 30) {}

  void Load(const QString& Folder) {
    TThumbsLoader loader;
    loader.SetBrowser(this);
    loader.Folder = Folder;
    loader.Resume();
    loader.WaitFor();
  }
};

// A folder of count 1600 x 1200 JPEGs without EXIF thumbnails (so each needs a reduced decode),
// or, Marked, with an upright 120 x 160 EXIF thumbnail and orientation 6, as a camera that
// stores the picture sideways writes them: each gets a turn mark.
struct Folder {
  explicit Folder(int count, bool Marked = false) {
    QImage picture(1600, 1200, QImage::Format_RGB888);
    QPainter painter(&picture);
    for (int y = 0; y < 1200; y += 40) {
      painter.fillRect(0, y, 1600, 40, QColor::fromHsv((y / 4) % 360, 180, 220));
    }
    painter.end();
    tw::ExifEdit mark;
    mark.orientation = 6;
    mark.thumbnail = picture.scaled(160, 120).transformed(QTransform().rotate(90));
    for (int i = 0; i < count; ++i) {
      const QString path =
          dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
      picture.save(path, "JPG", 85);
      if (Marked) tw::WriteExif(path, mark);
    }
  }
  QTemporaryDir dir;
};

void BM_FirstLoadThroughCache(benchmark::State& state) {
  Folder folder(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir cacheDir;
    auto cache = OpenBenchCache(cacheDir.path());
    BenchGrid grid(cache.get());
    state.ResumeTiming();
    grid.Load(folder.dir.path());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FirstLoadThroughCache)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg 0: plain pictures (no file is touched); 1: pictures marked for a turn.
void BM_NewGridFromCache(benchmark::State& state) {
  Folder folder(int(state.range(0)), state.range(1) != 0);
  QTemporaryDir cacheDir;
  auto cache = OpenBenchCache(cacheDir.path());
  BenchGrid(cache.get()).Load(folder.dir.path());  // fills the cache
  for (auto _ : state) {
    BenchGrid grid(cache.get());
    grid.Load(folder.dir.path());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NewGridFromCache)
    ->Args({200, 0})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ReloadLoadedGrid(benchmark::State& state) {
  Folder folder(int(state.range(0)));
  BenchGrid grid(nullptr);
  grid.Load(folder.dir.path());
  for (auto _ : state) grid.Load(folder.dir.path());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReloadLoadedGrid)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
