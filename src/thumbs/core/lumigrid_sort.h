#pragma once
// The grid's sort orders: one key of the item per order, compared as the order says, and a
// stable sort of a list of items by it. Items with equal keys keep their relative order, so a
// sort by one key refines the previous order (sort by name, then by date: same-date items stay
// in name order). No widgets; the grid reorders its list of all items with the result.
#include <QList>
#include <QStringView>

#include "thumbs/core/lumigrid_types.h"
#include "thumbs/core/thumb.h"

// The sort orders' text comparison: ASCII letters upper-cased on both sides, then the UTF-16
// code units compared in order, then the shorter text first. Negative, 0 or positive.
// Folding to upper case (not lower) matters for "_", "[", "^" and "`", which then sort after
// the letters, as the grid's name order has always put them.
int CompareTextAscii(QStringView A, QStringView B);

// The orders whose name ends in D (odd ordinals).
constexpr bool IsDescendingSort(TLG_Browser_SortType SortType) { return (int(SortType) % 2) == 1; }

// The orders whose key the load of an item reads (the EXIF date): a list sorted before its
// items were loaded must be sorted again afterwards.
constexpr bool SortKeyIsReadByLoad(TLG_Browser_SortType SortType) {
  return SortType == stEXIFDateA || SortType == stEXIFDateD;
}

// The key of SortType for A against the key for B, ascending sense: negative when A's key is
// smaller, 0 when the keys are equal, positive when larger. An order outside the known sixteen
// finds every key equal (nothing moves).
//   Name, Folder, FileType:  FileName, Path, Extension by CompareTextAscii
//   Date, EXIFDate, Size:    FileDate, ExifFileDate (missing dates are negative, so first
//                            ascending), FileSize (64-bit) numerically
//   NameNatural:             FileName by NaturalCompareNames with the extensions compared last
//   FolderNatural:           Path by NaturalCompareNames on the whole text
int CompareSortKeys(const TThumb& A, const TThumb& B, TLG_Browser_SortType SortType);

// True when A must come before B in SortType (strictly: equal keys give false both ways).
bool SortsBefore(const TThumb& A, const TThumb& B, TLG_Browser_SortType SortType);

// Sorts Items in place by SortType, stably; null entries go last. O(n log n) comparisons.
void SortThumbList(QList<TThumbEx*>& Items, TLG_Browser_SortType SortType);

// A sorted copy of Items (for TLumigridItemLists::ReorderAllItems).
QList<TThumbEx*> SortedThumbList(const QList<TThumbEx*>& Items, TLG_Browser_SortType SortType);
