#pragma once
// The least a grid does for its loader, for the loader benchmarks: items in one list, all
// visible, the first ShownCount of them on screen; the cache, when given, is used as the grid
// uses it. Also the cache as the grid opens it.
#include <QList>
#include <QStringList>

#include <memory>

#include "thumbs/core/extension_tables.h"
#include "thumbs/core/lumigrid_cache.h"
#include "thumbs/core/thumb.h"
#include "thumbs/core/thumbs_loader.h"
#include "thumbs/core/thumbs_loader_host.h"

class BenchLoaderHost : public TThumbsLoaderHost {
 public:
  BenchLoaderHost(LumigridCache* Cache, int ShownCount) : cache_(Cache), shown_(ShownCount) {}
  ~BenchLoaderHost() override { qDeleteAll(all_); }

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
  int ShownItemCount() const override { return shown_; }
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

 protected:
  TThumbEx template_;

 private:
  LumigridCache* cache_;
  int shown_;
  QList<TThumbEx*> all_;
  QStringList browsed_;
};

// The thumbnail cache in Location, opened as the grid opens it.
inline std::unique_ptr<LumigridCache> OpenBenchCache(const QString& Location) {
  auto cache = std::make_unique<LumigridCache>();
  cache->SetLoading(true);
  cache->SetDBLocation(Location);
  cache->SetDBTableName(QStringLiteral("LGthumbs2"));
  cache->SetDBActive(true);
  cache->Loaded();
  return cache;
}
