#pragma once
// The destination folders of the planned import: the same grouping the run imports with, built
// for the counts of the status bar, the confirmation text and the import preview.
//
// The grouping and the per-folder selection of the run must agree, or pictures that were counted
// are never moved, or land in the wrong folder. Both are therefore derived here, once, from the
// folder format and the pick mode (TTW_ImportSelectionOf): the date source of the grouping is the
// one the pick mode's date test uses, and a pick mode without a date level (left over from the
// "Subject" style, or read from a preset) falls back to one folder per day, whose date test takes
// exactly the folder's pictures.
//
// Main thread only.
#include <cstdint>

#include "app/import/import_items.h"
#include "thumbs/core/destination_tree.h"
#include "thumbs/core/shell_rename_formats.h"

class TTW_Observer;

// Pick codes of the import: 1 the checked items (check boxes shown), 2 all items.
inline constexpr std::uint8_t kTW_PickChecked = 1;
inline constexpr std::uint8_t kTW_PickAll = 2;

// How an import groups its pictures and how each folder's transfer selects them again.
struct TTW_ImportSelection {
  bool SingleFolder = false;  // folder style "Subject": one folder, every chosen picture
  std::uint8_t Level = 0;     // grouping level of the destination tree (1-5)
  bool UseFileDate = true;    // group by the file date, else by the EXIF-else-file date
  std::uint8_t ListType = 0;  // the list type each folder's move or copy selects with
  bool operator==(const TTW_ImportSelection&) const = default;
};

// Folder RenameOptions 2: single folder, list type 0. Otherwise a pick mode with a date level
// (4-8 on file dates, 11-15 on EXIF dates; the top bit ignored) is its own list type, grouped on
// the same date source at its level; any other pick mode gives level 5 and list type 8 (file
// dates) or 15 (EXIF dates) by the folder format's UseExif.
TTW_ImportSelection TTW_ImportSelectionOf(const TLG_Shell_FolderRenameFormat& FolderFormat,
                                          std::uint8_t PickMode);

class TTW_Folders_Manager {
 public:
  explicit TTW_Folders_Manager(const TTW_Observer& Observer) : Observer_(Observer) {}
  TTW_Folders_Manager(const TTW_Folders_Manager&) = delete;
  TTW_Folders_Manager& operator=(const TTW_Folders_Manager&) = delete;

  // The main window's grid, set when the window is created; null before (nothing is grouped).
  TTW_ImportItems* Browser = nullptr;
  // The destination folder nodes of the planned import, rebuilt by BuildDestinationTree.
  TLG_Shell_Tree_Folders_NodeArray Folders;

  // 1 (checked items) when the settings show check boxes, else 2 (all items).
  std::uint8_t PickCode() const;
  // The selection the settings describe (see TTW_ImportSelectionOf).
  TTW_ImportSelection Selection() const;

  // Folders := the destination nodes of the visible items that PickCode picks. Folder style
  // "Subject": one node dated now whose files are the picked visible items (a checked item the
  // filter hides is not imported, so it is not listed). Otherwise the date groups of the
  // visible items (destination_tree.h) with Selection()'s level and date source.
  void BuildDestinationTree();

  // The number of nodes with at least one picture.
  int FilledFolderCount() const;

 private:
  const TTW_Observer& Observer_;
};
