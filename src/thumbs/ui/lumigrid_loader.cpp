// The grid's browsing with the background loader: the browse operations, the loader's life
// cycle (new, start, stop, end of run, re-sort during a load) and the grid's side of the
// loader's interface.
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <algorithm>

#include "platform/file_names.h"
#include "thumbs/core/camera_browse.h"
#include "thumbs/core/folder_walk.h"
#include "thumbs/core/lumigrid_cache.h"
#include "thumbs/core/lumigrid_sort.h"
#include "thumbs/ui/lumigrid.h"
#include "thumbs/ui/lumigrid_loader_host.h"

// ================================ Loader life cycle ============================================

void TLumigrid::NewLoader() {
  // The old loader ends (its end steps are served while waiting) and is freed; from inside its
  // own end step (a re-sort restarting the load) it frees itself once its thread has ended.
  if (Loader_) TThumbsLoader::DisposeLoader(std::move(Loader_));
  ListBuilding_ = false;
  if (OnStartedLoading) OnStartedLoading(this);
  // A cache damaged during the last run is rebuilt before the next one uses it.
  Cache_.RepairIfDamaged();
  auto loader = std::make_unique<TThumbsLoader>();
  loader->SetBrowser(LoaderHost_.get());
  loader->OnItemLoaded = [this](TThumbsLoader* Sender) { LoaderItemLoaded(Sender); };
  loader->OnLoadingDone = [this](TThumbsLoader*) { Relayout(false); };
  loader->OnBeforeItem = [](TThumbsLoader*) {};
  loader->OnListBuilt = [this](TThumbsLoader* Sender) { LoaderListBuilt(Sender); };
  loader->DecodeFile = LoaderDecodeFile;
  loader->ReadInfoFromFile = LoaderReadInfo;
  Loader_ = std::move(loader);
}

void TLumigrid::DestroyLoader() {
  if (!Loader_) return;
  if (Loader_->InsideOwnCall()) {
    // The grid is being freed from inside one of the loader's calls: the loader's thread waits
    // for that call, so it can only be told to end, and must never reach this grid again.
    Loader_->Browser = nullptr;
  }
  TThumbsLoader::DisposeLoader(std::move(Loader_));
}

void TLumigrid::StopLoading() {
  WiaStopRequested = true;
  if (CameraControl_) CameraControl_->RequestStop();
  // Stop waits even for a loader still building its list, serving its calls; its end step then
  // sees StopRequested and does not start a new load.
  if (Loader_) Loader_->Stop();
}

void TLumigrid::StartLoading() {
  if (Loading_) return;
  StopLoading();
  NewLoader();
  ReloadAllFolders = true;
  Loader_->Folder.clear();
  Loader_->SetFileList(nullptr);
  Loader_->Resume();
}

void TLumigrid::LoaderFinished(TThumbsLoader& Loader) {
  ListBuilding_ = false;
  if (Loader.ResortRequested) {
    if (Loader.StopRequested() || &Loader != Loader_.get()) {
      // A stop is under way (or this loader was already replaced): the sort is done, but
      // nothing starts loading again.
      SortItems(SortType_);
      ApplyWildcardFilter(Filter_);
      Relayout(true);
    } else {
      Sort();
      StartLoading();
      return;
    }
  } else if (!Loader.StopRequested() && &Loader == Loader_.get()) {
    SortAfterLoad();
  }
  if (OnfinishedLoading) OnfinishedLoading(this);
}

void TLumigrid::SortAfterLoad() {
  // The list was sorted when it was built, before the load read the keys of this order (an
  // item not read yet has no EXIF date and sorts first): sorted again now that every key is in.
  if (!SortKeyIsReadByLoad(SortType_)) return;
  const QList<TThumbEx*> sorted = SortedThumbList(Lists_.AllItems(), SortType_);
  if (sorted == Lists_.AllItems()) return;
  // The same items stay visible (whatever filter chose them) and selected, the anchor follows
  // its item, and the view keeps its scroll position: only the order changes under it.
  const QSet<const TThumbEx*> shown(Lists_.VisibleItems().cbegin(), Lists_.VisibleItems().cend());
  Lists_.ReorderAllItems(sorted);
  Sorted_ = true;
  Lists_.RebuildVisibleItems([&shown](TThumbEx* Item) { return shown.contains(Item); }, false);
  Relayout(true);
}

void TLumigrid::LoaderItemLoaded(TThumbsLoader* Sender) {
  // The loader waits in this call, its cache session idle: a file its session found damaged is
  // rebuilt now, and the session reopens the new one for the next item.
  Cache_.RepairIfDamaged();
  if (!Loader_ || Sender != Loader_.get()) return;
  const int index = Lists_.AllToVisibleIndex(Sender->LoadedIndex);
  if (index >= 0) RedrawItem(index, true);
}

void TLumigrid::LoaderListBuilt(TThumbsLoader* Sender) {
  Relayout(false);
  if (Sender == Loader_.get()) {
    const QPointer<TLumigrid> alive(this);
    ReportSkippedNames();  // its handler may free the grid
    if (!alive) return;
  }
  // The handler may free the grid: it runs on a copy (the member dies with the grid), and the
  // grid is touched afterwards only when it still exists. A sort it asks for while the list is
  // still being built is done at once (see SortItems), so the flag is cleared only after it.
  if (OnInitialized) {
    const QPointer<TLumigrid> alive(this);
    const TLG_Browser_OnInitializedEvent handler = OnInitialized;
    handler(this, bmFileList);
    if (!alive) return;
  }
  if (Sender == Loader_.get()) ListBuilding_ = false;
}

// ================================ Browsing =====================================================

void TLumigrid::BeginBrowse() {
  // A loader started just before may not have built its list yet: it does so while it is
  // stopped, and reports its own names then, before this browse starts counting.
  StopLoading();
  ++BrowseSerial_;
  SkippedNames_ = 0;
  SkippedFolders_ = 0;
  SkippedFilesCountedIn_.Clear();
  SkippedFoldersCountedIn_.Clear();
  SkippedNamesReported_ = false;
}

void TLumigrid::AddSkippedNames(int Count) { SkippedNames_ += Count; }
void TLumigrid::AddSkippedFolders(int Count) { SkippedFolders_ += Count; }

void TLumigrid::ReportSkippedNames() {
  // A browse of every browsed folder reports once, from its last loader (see BrowseFolder).
  if (ChainedBrowse_ || SkippedNamesReported_ || SkippedNames_ + SkippedFolders_ <= 0) return;
  SkippedNamesReported_ = true;
  if (OnNamesSkipped) {
    const auto handler = OnNamesSkipped;  // may free the grid
    handler(this, SkippedNames_ + SkippedFolders_,
            tw::fs::SkippedNamesMessage(SkippedNames_, SkippedFolders_));
  }
}

void TLumigrid::BrowseOneFolder(const QString& Folder) {
  // Absolute and tidy: the loader names items after it, and a later reload lists the browsed
  // folder's entry; "/a//b" or "/a/./b" would otherwise add every item a second time and leave
  // the cache records of the first names behind.
  const QString folder = AbsoluteFolderPath(Folder);
  if (!QFileInfo(folder).isDir()) return;
  StopLoading();
  NewLoader();
  ReloadAllFolders = false;
  Loader_->Folder = folder;
  Loader_->SetFileList(nullptr);
  Loader_->Resume();
}

void TLumigrid::BrowseFolder(const QString& Folder) {
  // Nothing to browse changes nothing (not even the load in progress).
  if (Folder.isEmpty() ? BrowsedFolders.isEmpty() : !QFileInfo(AbsoluteFolderPath(Folder)).isDir())
    return;
  BeginBrowse();
  if (Folder.isEmpty()) {
    // Each browsed folder by its own loader; each but the last is stopped right after building
    // its list, the last loads the thumbnails of every item.
    // The lists of all but the last are built while the next one starts (each replacement
    // waits for its predecessor); the last one's list, built after this loop, reports.
    const QStringList folders = BrowsedFolders;
    ChainedBrowse_ = true;
    for (const QString& f : folders) BrowseOneFolder(f);
    ChainedBrowse_ = false;
    return;
  }
  BrowseOneFolder(Folder);
}

void TLumigrid::BrowseOneTree(const QString& Folder) {
  int skipped = 0;  // folders: the walk lists no file names
  FolderTree = CollectFolderTree(Folder, BrowsedFolders, &skipped, &SkippedFoldersCountedIn_);
  AddSkippedFolders(skipped);
  BrowseFileList(FolderTree);
}

void TLumigrid::BrowseFolderTree(const QString& Folder) {
  if (Folder.isEmpty() && BrowsedFolders.isEmpty()) return;
  BeginBrowse();
  if (Folder.isEmpty()) {
    const QStringList folders = BrowsedFolders;
    ChainedBrowse_ = true;
    for (const QString& f : folders) BrowseOneTree(f);
    ChainedBrowse_ = false;
    return;
  }
  BrowseOneTree(Folder);
}

void TLumigrid::BrowseFileList(const QStringList& List) {
  StopLoading();
  NewLoader();
  int skipped = 0;
  const QStringList work = BuildBrowseFileList(List, &skipped, &SkippedFilesCountedIn_);
  AddSkippedNames(skipped);
  ReloadAllFolders = false;
  Loader_->Folder.clear();
  Loader_->SetFileList(&work);
  Loader_->Resume();
}

void TLumigrid::BrowseFiles(const QStringList& List) {
  BeginBrowse();
  BrowseFileList(List);
}

// ================================ The loader's view of the grid ================================

int TLumigridLoaderHost::LoaderSwitchInterval() const { return G.LoaderSwitchInterval; }
bool TLumigridLoaderHost::LoaderQueueEnabled() const { return G.LoaderQueueEnabled; }
bool TLumigridLoaderHost::ReloadAllFolders() const { return G.ReloadAllFolders; }
QStringList& TLumigridLoaderHost::BrowsedFolders() { return G.BrowsedFolders; }
QString TLumigridLoaderHost::Filter() const { return G.Filter(); }
bool TLumigridLoaderHost::IsListedExtension(const QString& Ext) const {
  return G.IsListedExtension(Ext);
}
TLG_Browser_DrawThumbnailFunc TLumigridLoaderHost::CustomDrawerFor(const QString& Ext) const {
  return G.CustomDrawerFor(Ext);
}
const QList<TThumbEx*>& TLumigridLoaderHost::AllItems() const { return G.Lists().AllItems(); }
const QList<TThumbEx*>& TLumigridLoaderHost::VisibleItems() const {
  return G.Lists().VisibleItems();
}
int TLumigridLoaderHost::IndexOfItem(const TThumbEx* Item) const {
  return G.Lists().IndexOfItem(Item);
}
int TLumigridLoaderHost::IndexOfVisibleItem(const TThumbEx* Item) const {
  return G.Lists().IndexOfVisibleItem(Item);
}
int TLumigridLoaderHost::FirstShownIndex() const { return std::max(0, G.FirstShownIndex()); }
int TLumigridLoaderHost::ShownItemCount() const {
  return std::max(0, G.LastShownIndex() - G.FirstShownIndex() + 1);
}
void TLumigridLoaderHost::PrepareTemplate() {
  // The first thing a loader does with the grid: its list building starts.
  G.ListBuilding_ = true;
  G.PrepareTemplate();
}

TThumbEx* TLumigridLoaderHost::NewListItem(int Position) {
  auto* item = new TThumbEx;
  item->Assign(*G.TemplateItem());
  // The lists learn of the check mark through the setter once the item is theirs.
  const bool checked = item->Checked;
  item->Checked = false;
  item->Selected = false;
  G.Lists().InsertItem(Position, item);
  if (checked) item->SetChecked(true);
  G.Sorted_ = false;
  return item;
}

void TLumigridLoaderHost::RemoveListItemAt(int Index) { G.RemoveItemAt(Index); }

void TLumigridLoaderHost::NamesSkipped(int Count) { G.AddSkippedNames(Count); }

void TLumigridLoaderHost::LoaderSortAndFilter() {
  G.SortItems(G.SortType());
  G.ApplyWildcardFilter(G.Filter());
  G.Relayout(true);
}

void TLumigridLoaderHost::OnAddToQue_SetConditions(TThumbEx* Item, bool& Defer) {
  if (G.OnAddToQue_SetConditions) G.OnAddToQue_SetConditions(Item, Defer);
}

bool TLumigridLoaderHost::DBActive() const { return G.Cache_.IsOpen(); }

std::unique_ptr<LumigridCacheSession> TLumigridLoaderHost::NewLoaderCacheSession() {
  return G.Cache_.NewLoaderSession();
}

void TLumigridLoaderHost::DeleteCacheRecords(const QStringList& IDStrings) {
  G.Cache_.DeleteCacheRecords(IDStrings);
}

void TLumigridLoaderHost::LoaderFinished(TThumbsLoader& Loader) { G.LoaderFinished(Loader); }
