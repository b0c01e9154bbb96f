/*
 * Declares the object each loader gets as its host: every override answers from, or forwards to,
 * the TLumigrid held in G. The accessors return the grid's settings, lists and shown range.
 * PrepareTemplate, NewListItem and RemoveListItemAt let the loader build the grid's item list, and
 * LoaderFinished hands the end of a run back to the grid. It keeps only a reference, so the grid
 * must outlive it. MakeLumigridLoaderHost builds one for a grid.
 */
#pragma once
// The grid as its background loader sees it (TThumbsLoaderHost). A separate object because
// several of the interface's names are the grid's own fields (ReloadAllFolders,
// BrowsedFolders, LoaderSwitchInterval, OnAddToQue_SetConditions). Main thread only.
#include <memory>

#include "thumbs/core/thumbs_loader_host.h"

class TLumigrid;

class TLumigridLoaderHost final : public TThumbsLoaderHost {
 public:
  explicit TLumigridLoaderHost(TLumigrid& Grid) : G(Grid) {}

  int LoaderSwitchInterval() const override;
  bool LoaderQueueEnabled() const override;
  bool ReloadAllFolders() const override;
  QStringList& BrowsedFolders() override;
  QString Filter() const override;
  bool IsListedExtension(const QString& Ext) const override;
  TLG_Browser_DrawThumbnailFunc CustomDrawerFor(const QString& Ext) const override;
  const QList<TThumbEx*>& AllItems() const override;
  const QList<TThumbEx*>& VisibleItems() const override;
  int IndexOfItem(const TThumbEx* Item) const override;
  int IndexOfVisibleItem(const TThumbEx* Item) const override;
  int FirstShownIndex() const override;
  // Last shown index minus first plus one, never below zero: shown indexes 4 to 9 give 6.
  int ShownItemCount() const override;
  void PrepareTemplate() override;
  TThumbEx* NewListItem(int Position) override;
  void RemoveListItemAt(int Index) override;
  void LoaderSortAndFilter() override;
  void NamesSkipped(int Count) override;
  void OnAddToQue_SetConditions(TThumbEx* Item, bool& Defer) override;
  bool DBActive() const override;
  std::unique_ptr<LumigridCacheSession> NewLoaderCacheSession() override;
  void DeleteCacheRecords(const QStringList& IDStrings) override;
  void LoaderFinished(TThumbsLoader& Loader) override;

 private:
  TLumigrid& G;
};

inline std::unique_ptr<TLumigridLoaderHost> MakeLumigridLoaderHost(TLumigrid& Grid) {
  return std::make_unique<TLumigridLoaderHost>(Grid);
}
