/*
 * Derives the import's grouping and list type from the folder format and the pick mode. It then
 * fills Folders either with one node of the picked visible items or with the date groups that
 * BuildFolderTreeOf makes of them. PickCode and Selection read the observer's current settings on
 * each call, so BuildDestinationTree follows whatever the settings hold when it runs.
 */
#include "app/import/folders_manager.h"

#include <QHash>

#include <vector>

#include "app/settings/observer.h"
#include "platform/datetime.h"
#include "thumbs/core/lumigrid_shell_processor.h"
#include "thumbs/core/lumigrid_utils.h"

TTW_ImportSelection TTW_ImportSelectionOf(const TLG_Shell_FolderRenameFormat& FolderFormat,
                                          std::uint8_t PickMode) {
  TTW_ImportSelection s;
  if (FolderFormat.RenameOptions == 2) {
    s.SingleFolder = true;
    s.UseFileDate = !FolderFormat.UseExif;
    s.ListType = 0;
    return s;
  }
  // The top bit is dropped: PickMode 140 gives code 12, which at a level of 1-5 selects
  // EXIF-else-file dates and list type 12.
  const std::uint8_t code = PickMode % 128;
  s.Level = GroupLevelOfPickMode(code);
  if (s.Level >= 1 && s.Level <= 5) {
    // List types 4-10 test the file date, 11-16 the EXIF-else-file date.
    s.UseFileDate = code < 11;
    s.ListType = code;
  } else {
    // A level-0 grouping makes one node per picture, but the node's transfer would then take
    // every picture its list type keeps, once per node: group by day instead.
    s.Level = 5;
    s.UseFileDate = !FolderFormat.UseExif;
    s.ListType = s.UseFileDate ? 8 : 15;
  }
  return s;
}

std::uint8_t TTW_Folders_Manager::PickCode() const {
  return Observer_.ShowCheckBoxes ? kTW_PickChecked : kTW_PickAll;
}

TTW_ImportSelection TTW_Folders_Manager::Selection() const {
  return TTW_ImportSelectionOf(Observer_.GetFolderFormat(), Observer_.GetPickMode());
}

void TTW_Folders_Manager::BuildDestinationTree() {
  const std::uint8_t pick = PickCode();
  const TTW_ImportSelection selection = Selection();
  if (selection.SingleFolder) {
    // A node already there keeps its folder fields; only its pictures and date are new.
    Folders.resize(1);
    TLG_Shell_Tree_Folder_Node& node = Folders.front();
    node.Files.clear();
    node.Date = tw::Now();
    if (Browser) {
      const QList<TThumbEx*>& visible = Browser->VisibleItems();
      if (pick == kTW_PickAll) {
        for (int i = 0; i < int(visible.size()); ++i) node.Files.push_back({0, 0, 0, i});
      } else {
        // Maps each visible item to its position, so that each checked item is found with one
        // lookup. A checked item missing from the visible list is skipped, and the files follow
        // the order of CheckedItems.
        QHash<const TThumbEx*, int> visibleIndex;
        visibleIndex.reserve(visible.size());
        for (int i = 0; i < int(visible.size()); ++i) visibleIndex.insert(visible[i], i);
        for (const TThumbEx* item : Browser->CheckedItems()) {
          const auto found = visibleIndex.constFind(item);
          if (found != visibleIndex.constEnd()) node.Files.push_back({0, 0, 0, found.value()});
        }
      }
    }
    node.FileCount = int(node.Files.size());
    return;
  }

  // Clearing comes before the Browser test, so no stale nodes remain when there is no grid.
  Folders.clear();
  if (!Browser) return;
  BuildFolderTreeOf(Folders, TLumigridShellProcessor::TreeFactsOf(Browser->VisibleItems()),
                    selection.Level, selection.UseFileDate, pick,
                    Observer_.GetMinimumYear(), TLumigridShellProcessor::Today());
}

int TTW_Folders_Manager::FilledFolderCount() const {
  int count = 0;
  // Nodes with no pictures are not counted.
  for (const TLG_Shell_Tree_Folder_Node& node : Folders)
    if (node.FileCount > 0) ++count;
  return count;
}
