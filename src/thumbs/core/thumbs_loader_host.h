#pragma once
// What the background loader needs of the grid it fills. The grid implements it; tests use a
// fake. Every function is called on the main thread only, from inside the loader's
// synchronised calls (the loader thread itself never calls the host).
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "thumbs/core/lumigrid_types.h"

class LumigridCacheSession;
class TThumbEx;
class TThumbsLoader;

class TThumbsLoaderHost {
 public:
  virtual ~TThumbsLoaderHost() = default;

  // ---- Settings, read when the list is built
  virtual int LoaderSwitchInterval() const = 0;  // ms between visible order and queue
  virtual bool LoaderQueueEnabled() const = 0;   // ask OnAddToQue_SetConditions at all
  // The source of the list: every browsed folder (true), or the loader's Folder and FileList.
  virtual bool ReloadAllFolders() const = 0;
  // The folders the grid browses. The loader appends each folder it scans (and the folder of
  // every listed file) unless the list already holds exactly that path.
  virtual QStringList& BrowsedFolders() = 0;
  // The grid's file mask (ExtensionMatchesFilter).
  virtual QString Filter() const = 0;
  // One of the readable extensions or the extension of a custom format (Ext with its dot).
  virtual bool IsListedExtension(const QString& Ext) const = 0;
  // The drawer of the custom format whose extension equals Ext; null when none or when custom
  // formats are off.
  virtual TLG_Browser_DrawThumbnailFunc CustomDrawerFor(const QString& Ext) const = 0;

  // ---- Items. The host owns them; the loader keeps no pointer across calls without
  // checking IndexOfItem first, and the host tells the loader (TThumbsLoader::ForgetItem)
  // before it frees an item.
  virtual const QList<TThumbEx*>& AllItems() const = 0;
  virtual const QList<TThumbEx*>& VisibleItems() const = 0;
  // Position in AllItems / VisibleItems, -1 when the item is not there. Only compares the
  // pointer (the item may already be freed).
  virtual int IndexOfItem(const TThumbEx* Item) const = 0;
  virtual int IndexOfVisibleItem(const TThumbEx* Item) const = 0;
  // The items on screen: the visible index of the first one and how many are shown (partly
  // shown ones included). The loader loads these first.
  virtual int FirstShownIndex() const = 0;
  virtual int ShownItemCount() const = 0;

  // Refreshes the template item from the grid's current settings.
  virtual void PrepareTemplate() = 0;
  // A new item owned by the host, assigned from the template (so checked as the template is,
  // with the host as its owner), put at Position of AllItems (appended when Position is
  // negative or past the end) and into CheckedItems when checked. The visible list is left
  // to LoaderSortAndFilter. The loader then fills in the file's name, date, size and key.
  virtual TThumbEx* NewListItem(int Position) = 0;
  // Removes and frees the item at Index of AllItems (its file vanished).
  virtual void RemoveListItemAt(int Index) = 0;
  // End of list building: sort every item by the grid's SortType, apply its Filter, relayout.
  virtual void LoaderSortAndFilter() = 0;
  // During list building: Count picture files (extension listed and passing the Filter) were
  // left out because their names are not valid text; the grid tells the user. Count > 0.
  virtual void NamesSkipped(int Count) = 0;

  // Deferral: Defer arrives false; true sends Item to the back of the loading order. Called
  // with the grid's own item.
  virtual void OnAddToQue_SetConditions(TThumbEx* Item, bool& Defer) = 0;

  // ---- The thumbnail cache
  virtual bool DBActive() const = 0;
  // A cache session for one loader run (its connection opens in the loader thread).
  virtual std::unique_ptr<LumigridCacheSession> NewLoaderCacheSession() = 0;
  // Deletes the records of changed and vanished files (keys never empty).
  virtual void DeleteCacheRecords(const QStringList& IDStrings) = 0;

  // ---- The end of a run, after Loader.Running was cleared. When Loader.ResortRequested is
  // set the grid sorts and starts a new load (unless Loader.StopRequested(): a stop is under
  // way and must end with nothing loading); otherwise it reports that loading finished.
  virtual void LoaderFinished(TThumbsLoader& Loader) = 0;
};
