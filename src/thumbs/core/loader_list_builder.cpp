#include "thumbs/core/loader_list_builder.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cmath>

#include "platform/file_names.h"
#include "thumbs/core/folder_walk.h"
#include "thumbs/core/loader_file_entry.h"
#include "thumbs/core/lumigrid_shell.h"
#include "thumbs/core/lumigrid_utils.h"
#include "thumbs/core/thumb.h"
#include "thumbs/core/thumbs_loader_host.h"

namespace {

// A file date equal to an item's within this many days is the same date.
constexpr double kSameDateEpsilon = 1e-10;

class ListBuilder {
 public:
  explicit ListBuilder(TThumbsLoaderHost& Host) : host_(Host) {
    const auto& all = host_.AllItems();
    byName_.reserve(all.size());
    for (TThumbEx* item : all) {
      if (!byName_.contains(item->FileName_Full)) byName_.insert(item->FileName_Full, item);
    }
  }

  void ScanFolder(const QString& Folder) {
    if (Folder.isEmpty()) return;
    // Absolute and tidy: items are matched to files by exact name, so "/a//b" and "/a/./b"
    // must give the same names as "/a/b" or every item would come twice.
    const QString dir = BrowsedFolderEntry(AbsoluteFolderPath(Folder));
    AddBrowsedFolder(dir);
    const bool insertMode = !host_.AllItems().isEmpty();
    int position = -1;
    QStringList notText;
    for (const TLoaderFileEntry& e : ListFolderFiles(dir, &notText))
      HandleEntry(e, insertMode, position);
    for (const QString& name : notText)
      if (IsTakenExtension(EntryExtension(name))) ++skippedNames_;
  }

  void ScanFileList(const QStringList& Files) {
    const bool insertMode = !host_.AllItems().isEmpty();
    int position = -1;
    for (const QString& path : Files) {
      if (!tw::fs::PathRoundTrips(path)) {
        // Its text could name another file: never listed, but reported.
        if (IsTakenExtension(EntryExtension(path))) ++skippedNames_;
        continue;
      }
      const auto e = StatFileEntry(path);
      if (!e) continue;
      AddBrowsedFolder(e->Folder);
      HandleEntry(*e, insertMode, position);
    }
  }

  // Removes the items whose files vanished; every other item starts the run unprocessed.
  void DropVanished() {
    for (int i = 0; i < host_.AllItems().size();) {
      TThumbEx* item = host_.AllItems().at(i);
      if (item->IsDeviceItem || listed_.contains(item) || PathExists(item->FileName_Full)) {
        item->Processed = false;
        ++i;
        continue;
      }
      if (!item->IDString.isEmpty()) staleKeys_.append(item->IDString);
      host_.RemoveListItemAt(i);
    }
  }

  void DeleteStaleRecords() {
    if (!staleKeys_.isEmpty() && host_.DBActive()) host_.DeleteCacheRecords(staleKeys_);
  }

  void ReportSkippedNames() {
    if (skippedNames_ > 0) host_.NamesSkipped(skippedNames_);
  }

 private:
  void AddBrowsedFolder(const QString& Dir) {
    // Exact comparison of the normalised entry: Linux names are case-sensitive.
    ::AddBrowsedFolder(host_.BrowsedFolders(), Dir);
  }

  bool IsTakenExtension(const QString& Ext) const {
    return host_.IsListedExtension(Ext) && ExtensionMatchesFilter(Ext, host_.Filter());
  }

  void HandleEntry(const TLoaderFileEntry& e, bool InsertMode, int& Position) {
    const QString ext = EntryExtension(e.Name);
    if (!IsTakenExtension(ext)) return;
    ++Position;
    TThumbEx* found = byName_.value(e.FullName, nullptr);
    if (found) listed_.insert(found);
    if (!found) {
      AddNewItem(e, InsertMode ? Position : -1);
    } else if (std::abs(found->FileDate - e.FileDate) >= kSameDateEpsilon ||
               found->FileSize != e.FileSize) {
      Refresh(*found, e);
    }
  }

  static void SetFacts(TThumbEx& Item, const TLoaderFileEntry& e) {
    Item.SetFileName(e.FullName);
    Item.FileDate = e.FileDate;
    Item.FileSize = e.FileSize;
    Item.IDString = MakeIDString(e.FullName, e.FileSize, e.FileDate);
    Item.BuildCaptions();
    Item.LoadDone = false;
  }

  void AddNewItem(const TLoaderFileEntry& e, int Position) {
    TThumbEx* item = host_.NewListItem(Position);
    SetFacts(*item, e);
    item->CalcSize();
    byName_.insert(e.FullName, item);
    listed_.insert(item);
  }

  void Refresh(TThumbEx& Item, const TLoaderFileEntry& e) {
    if (!Item.IDString.isEmpty()) staleKeys_.append(Item.IDString);
    SetFacts(Item, e);
  }

  TThumbsLoaderHost& host_;
  QHash<QString, TThumbEx*> byName_;  // first item of each full name, as the scan identifies
  QSet<const TThumbEx*> listed_;      // items whose files this run has just seen
  QStringList staleKeys_;             // cache records of changed and vanished files
  int skippedNames_ = 0;              // picture files left out: names that are not valid text
};

}  // namespace

void BuildLoaderItemList(TThumbsLoaderHost& Host, const TLoaderSource& Source) {
  Host.PrepareTemplate();
  ListBuilder builder(Host);
  if (Source.ReloadAllFolders) {
    // Scanning appends to BrowsedFolders: only the entries there at the start are scanned.
    const QStringList folders = Host.BrowsedFolders();
    for (const QString& folder : folders) builder.ScanFolder(folder);
  } else {
    if (!Source.Folder.isEmpty() && QFileInfo(Source.Folder).isDir()) {
      builder.ScanFolder(Source.Folder);
    }
    builder.ScanFileList(Source.FileList);
  }
  builder.DropVanished();
  builder.DeleteStaleRecords();
  builder.ReportSkippedNames();
  Host.LoaderSortAndFilter();
}
