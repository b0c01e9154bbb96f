// Background loader speed over a folder of generated JPEGs: a first load through the cache
// (decode and store), a load of a new grid from the cache (lookups and reads only), and a
// reload of a grid whose items are all loaded (list building and the walk, no decoding).
// Each figure is one whole run: list building, every step with its synchronised calls, the end.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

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

// The least a grid does for its loader: items in one list, all visible, all on screen.
class BenchGrid : public TThumbsLoaderHost {
 public:
  explicit BenchGrid(LumigridCache* Cache) : cache_(Cache) {}
  ~BenchGrid() override { qDeleteAll(all_); }

  int LoaderSwitchInterval() const override { return 5000; }
  bool LoaderQueueEnabled() const override { return true; }
  bool ReloadAllFolders() const override { return false; }
  QStringList& BrowsedFolders() override { return browsed_; }
  QString Filter() const override { return QStringLiteral("*.*"); }
  bool IsListedExtension(const QString& Ext) const override {
    return IsExtensionInTable(Ext, ReadableExtensions, int(ReadableExtensions.size()) - 1);
  }
  TLG_Browser_DrawThumbnailFunc CustomDrawerFor(const QString&) const override { return nullptr; }
  const QList<TThumbEx*>& AllItems() const override { return all_; }
  const QList<TThumbEx*>& VisibleItems() const override { return all_; }
  int IndexOfItem(const TThumbEx* Item) const override {
    return int(all_.indexOf(const_cast<TThumbEx*>(Item)));
  }
  int IndexOfVisibleItem(const TThumbEx* Item) const override { return IndexOfItem(Item); }
  int FirstShownIndex() const override { return 0; }
  int ShownItemCount() const override { return 30; }
  void PrepareTemplate() override {}
  TThumbEx* NewListItem(int Position) override {
    auto* item = new TThumbEx;
    item->Assign(template_);
    if (Position < 0 || Position > all_.size()) Position = int(all_.size());
    all_.insert(Position, item);
    return item;
  }
  void RemoveListItemAt(int Index) override { delete all_.takeAt(Index); }
  void LoaderSortAndFilter() override {}
  void NamesSkipped(int) override {}
  void OnAddToQue_SetConditions(TThumbEx*, bool&) override {}
  bool DBActive() const override { return cache_ != nullptr; }
  std::unique_ptr<LumigridCacheSession> NewLoaderCacheSession() override {
    return cache_ ? cache_->NewLoaderSession() : nullptr;
  }
  void DeleteCacheRecords(const QStringList& IDStrings) override {
    if (cache_) cache_->DeleteCacheRecords(IDStrings);
  }
  void LoaderFinished(TThumbsLoader&) override {}

  void Load(const QString& Folder) {
    TThumbsLoader loader;
    loader.SetBrowser(this);
    loader.Folder = Folder;
    loader.Resume();
    loader.WaitFor();
  }

 private:
  LumigridCache* cache_;
  QList<TThumbEx*> all_;
  QStringList browsed_;
  TThumbEx template_;
};

// A folder of count 1600 x 1200 JPEGs without EXIF thumbnails (so each needs a reduced decode).
struct Folder {
  explicit Folder(int count) {
    QImage picture(1600, 1200, QImage::Format_RGB888);
    QPainter painter(&picture);
    for (int y = 0; y < 1200; y += 40) {
      painter.fillRect(0, y, 1600, 40, QColor::fromHsv((y / 4) % 360, 180, 220));
    }
    painter.end();
    for (int i = 0; i < count; ++i) {
      picture.save(dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'))),
                   "JPG", 85);
    }
  }
  QTemporaryDir dir;
};

std::unique_ptr<LumigridCache> OpenCache(const QString& Location) {
  auto cache = std::make_unique<LumigridCache>();
  cache->SetLoading(true);
  cache->SetDBLocation(Location);
  cache->SetDBTableName(QStringLiteral("LGthumbs2"));
  cache->SetDBActive(true);
  cache->Loaded();
  return cache;
}

void BM_FirstLoadThroughCache(benchmark::State& state) {
  Folder folder(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir cacheDir;
    auto cache = OpenCache(cacheDir.path());
    BenchGrid grid(cache.get());
    state.ResumeTiming();
    grid.Load(folder.dir.path());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FirstLoadThroughCache)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NewGridFromCache(benchmark::State& state) {
  Folder folder(int(state.range(0)));
  QTemporaryDir cacheDir;
  auto cache = OpenCache(cacheDir.path());
  BenchGrid(cache.get()).Load(folder.dir.path());  // fills the cache
  for (auto _ : state) {
    BenchGrid grid(cache.get());
    grid.Load(folder.dir.path());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NewGridFromCache)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReloadLoadedGrid(benchmark::State& state) {
  Folder folder(int(state.range(0)));
  BenchGrid grid(nullptr);
  grid.Load(folder.dir.path());
  for (auto _ : state) grid.Load(folder.dir.path());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReloadLoadedGrid)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
