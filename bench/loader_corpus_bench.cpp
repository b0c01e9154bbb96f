// The background loader on a folder of camera-sized JPEGs, side by side with
// bench/compare_vipsthumbnail.sh. The folders come from the environment (nothing is measured
// without them):
//   TW_CORPUS_EXIF     JPEGs with EXIF thumbnails (make-corpus.sh of the project notes)
//   TW_CORPUS_NOEXIF   the same JPEGs without their EXIF thumbnails
// Each run is one whole load of a new grid with the cache on (as the program runs): cold (an
// empty cache: every picture is decoded or its EXIF thumbnail taken, and stored) or warm (the
// cache holds every picture). Counters: first_screen_ms until the first 40 items (one screen, loaded first) were copied back. Arg 1 of the cold runs
// turns the loads made ahead on (the program's setting), 0 off (one thread, as before).
// items_per_second gives the time per picture (1000 / it, in ms).
// The files are read once before timing, so they come from the page cache.
#include <benchmark/benchmark.h>

#include "common/bench_loader_host.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "thumbs/core/extension_tables.h"
#include "thumbs/core/lumigrid_cache.h"
#include "thumbs/core/thumb.h"
#include "thumbs/core/thumbs_loader.h"
#include "thumbs/core/thumbs_loader_host.h"

namespace {

constexpr int kScreen = 40;

class CorpusGrid : public BenchLoaderHost {
 public:
  explicit CorpusGrid(LumigridCache* Cache) : BenchLoaderHost(Cache, kScreen) {
    template_.SetBuffer_ThumbSize(160);
    template_.SetThumbSize(160);
  }

  // One whole load; the time until a screen of items was copied back goes to FirstScreenMs.
  void Load(const QString& Folder, bool Ahead) {
    TThumbsLoader loader;
    loader.SetBrowser(this);
    loader.Folder = Folder;
    loader.LoadAheadEnabled = Ahead;
    int loaded = 0;
    QElapsedTimer clock;
    loader.OnItemLoaded = [&](TThumbsLoader*) {
      if (++loaded == kScreen) FirstScreenMs = double(clock.nsecsElapsed()) / 1e6;
    };
    clock.start();
    loader.Resume();
    loader.WaitFor();
  }
  double FirstScreenMs = 0;
};

// The corpus folder of the environment variable, read once into the page cache; empty when unset.
QString Corpus(const char* Variable, int& Count) {
  const QString folder = qEnvironmentVariable(Variable);
  if (folder.isEmpty()) return {};
  const QStringList names = QDir(folder).entryList({"*.JPG", "*.jpg"}, QDir::Files);
  Count = int(names.size());
  for (const QString& name : names) {
    QFile f(folder + "/" + name);
    if (f.open(QIODevice::ReadOnly)) f.readAll();
  }
  return folder;
}

void Cold(benchmark::State& state, const char* Variable) {
  int count = 0;
  const QString folder = Corpus(Variable, count);
  if (folder.isEmpty() || count == 0) {
    state.SkipWithError("corpus folder not set");
    return;
  }
  double firstScreen = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir cacheDir;
    auto cache = OpenBenchCache(cacheDir.path());
    auto grid = std::make_unique<CorpusGrid>(cache.get());
    state.ResumeTiming();
    grid->Load(folder, state.range(0) != 0);
    firstScreen += grid->FirstScreenMs;
    state.PauseTiming();
    grid.reset();
    cache.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["first_screen_ms"] = firstScreen / double(state.iterations());
}

void BM_ColdNoExifThumbnails(benchmark::State& state) { Cold(state, "TW_CORPUS_NOEXIF"); }
void BM_ColdExifThumbnails(benchmark::State& state) { Cold(state, "TW_CORPUS_EXIF"); }
BENCHMARK(BM_ColdNoExifThumbnails)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ColdExifThumbnails)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void Warm(benchmark::State& state, const char* Variable) {
  int count = 0;
  const QString folder = Corpus(Variable, count);
  if (folder.isEmpty() || count == 0) {
    state.SkipWithError("corpus folder not set");
    return;
  }
  QTemporaryDir cacheDir;
  auto cache = OpenBenchCache(cacheDir.path());
  CorpusGrid(cache.get()).Load(folder, true);  // fills the cache
  double firstScreen = 0;
  for (auto _ : state) {
    CorpusGrid grid(cache.get());
    grid.Load(folder, state.range(0) != 0);
    firstScreen += grid.FirstScreenMs;
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["first_screen_ms"] = firstScreen / double(state.iterations());
}

void BM_WarmFromCache(benchmark::State& state) { Warm(state, "TW_CORPUS_EXIF"); }
BENCHMARK(BM_WarmFromCache)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
