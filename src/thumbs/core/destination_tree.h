#pragma once
// The destination tree of an import and the date tests of the item selection, as pure
// functions over the facts of the pictures (dates and flags), so that they can be used and
// tested without a grid.
//
// Two numberings meet here. List types (what CollectFiles walks and keeps): 0 visible,
// 1 selected, 2 checked, 3 rotation-marked; 4-10 visible items tested on the file date against
// GroupDate (4 year, 5 month of any year, 6 day of any month, 7 year and month, 8 whole date,
// 9 year, month and day each between those of RangeStartDate and RangeEndDate, 10 equal to
// within 1e-10 days); 11-16 as 4-9 on the EXIF-else-file date; 17 and above nothing.
// Grouping levels (BuildFolderTree): 1 same year, 2 same month of any year, 3 same day of any
// month, 4 same year and month, 5 same date; 0 or above 5 one node per picture.
// Pick codes: 0 selected items, 1 checked items, 2 every item, other values none.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/datetime.h"

// One picture of a destination folder.
struct TLG_Shell_Tree_File_Node {
  TDateTime FileDate = 0;  // the grouping date when it came from the file date, else 0
  TDateTime ExifDate = 0;  // the grouping date when it came from the EXIF date, else 0
  TDateTime Date = 0;      // the grouping date
  int Index = 0;           // the item's index in the grid's visible list at grouping time
  bool operator==(const TLG_Shell_Tree_File_Node&) const = default;
};
using TLG_Shell_Tree_Files_NodeArray = std::vector<TLG_Shell_Tree_File_Node>;

// One destination folder. Files holds exactly FileCount entries (the vector grows by itself).
struct TLG_Shell_Tree_Folder_Node {
  QString Folder;         // folder name or path, filled by BuildTargetFolder; empty after grouping
  QStringList PathParts;  // nested folder names, filled by BuildTargetFolder
  TDateTime FileDate = 0;  // the node's date when it came from a file date, else today
  TDateTime ExifDate = 0;  // the node's date when it came from an EXIF date, else today
  TDateTime Date = 0;      // the grouping date of the first visible item that fell into the node
  int FileCount = 0;       // number of picked pictures
  TLG_Shell_Tree_Files_NodeArray Files;
};
using TLG_Shell_Tree_Folders_NodeArray = std::vector<TLG_Shell_Tree_Folder_Node>;

// The dates and flags of one visible picture, in visible order.
struct TLG_TreeItemFacts {
  TDateTime FileDate = tw::kNoDate;
  TDateTime ExifFileDate = tw::kNoDate;
  bool Selected = false;
  bool Checked = false;
};

// The EXIF date when it is not negative and its year is at least MinimumYear, else the file
// date; FromExif tells which.
TDateTime ExifElseFileDate(TDateTime FileDate, TDateTime ExifFileDate, int MinimumYear,
                           bool& FromExif);

// Level 1-5 comparison of two dates (fields split with milliseconds rounded, as in names).
bool SameGroup(std::uint8_t Level, TDateTime A, TDateTime B);

// Pick test: 0 Selected, 1 Checked, 2 always, other values never.
bool PassesPick(std::uint8_t Pick, bool Selected, bool Checked);

// The dates a list type compares against.
struct TLG_DateTestBounds {
  TDateTime GroupDate = 0;
  TDateTime RangeStartDate = 0;
  TDateTime RangeEndDate = 0;
  int MinimumYear = 1970;
};

// Whether list type ListType keeps an item with these dates (the list walked is the caller's
// business): 0-3 always, 4-16 the date tests, 17 and above never.
bool PassesListTest(std::uint8_t ListType, TDateTime FileDate, TDateTime ExifFileDate,
                    const TLG_DateTestBounds& Bounds);

// Nodes := the date groups of Items (visible order) at Level, with the picked items listed.
// Every node opened by an item stays, also when none of its items is picked. A new item is
// compared with the nodes from the last one backwards, so date-ordered items find their node
// at the first comparison. Today fills the node dates that the grouping does not set.
void BuildFolderTreeOf(TLG_Shell_Tree_Folders_NodeArray& Nodes,
                       std::span<const TLG_TreeItemFacts> Items, std::uint8_t Level,
                       bool UseFileDate, std::uint8_t Pick, int MinimumYear, TDateTime Today);
