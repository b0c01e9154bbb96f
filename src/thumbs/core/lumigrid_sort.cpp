/*
 * Implements the sort orders. CompareSortKeys maps each ascending and descending pair to one
 * ascending comparison of a key. SortsBefore turns that comparison around for the descending
 * orders. SortThumbList passes the resulting strict order to std::stable_sort, with nulls placed
 * last, and SortedThumbList does the same on a copy.
 */
#include "thumbs/core/lumigrid_sort.h"

#include "thumbs/core/ascii_text.h"
#include "thumbs/core/lumigrid_utils.h"

#include <algorithm>

namespace {

template <typename T>
int CompareNumbers(T A, T B) {
  // Each comparison gives 0 or 1, so the result is -1, 0 or 1 and cannot overflow: A=3, B=7 gives
  // 0 - 1 = -1.
  return (A > B) - (A < B);
}

}  // namespace

int CompareTextAscii(QStringView A, QStringView B) {
  const qsizetype n = std::min(A.size(), B.size());
  for (qsizetype i = 0; i < n; ++i) {
    const int a = tw::AsciiUpper(A[i].unicode());
    const int b = tw::AsciiUpper(B[i].unicode());
    // The first differing code unit decides, by its difference after folding: 'a' against 'b'
    // gives 65 - 66 = -1.
    if (a != b) return a - b;
  }
  // Equal over the common length, so the shorter text comes first: "ab" before "abc".
  return CompareNumbers(A.size(), B.size());
}

int CompareSortKeys(const TThumb& A, const TThumb& B, TLG_Browser_SortType SortType) {
  switch (SortType) {
    case stNameA:
    case stNameD:
      return CompareTextAscii(A.FileName, B.FileName);
    case stDateA:
    case stDateD:
      return CompareNumbers(A.FileDate, B.FileDate);
    case stEXIFDateA:
    case stEXIFDateD:
      return CompareNumbers(A.ExifFileDate, B.ExifFileDate);
    case stSizeA:
    case stSizeD:
      return CompareNumbers(A.FileSize, B.FileSize);
    case stFolderA:
    case stFolderD:
      return CompareTextAscii(A.Path, B.Path);
    case stFileTypeA:
    case stFileTypeD:
      return CompareTextAscii(A.Extension, B.Extension);
    case stNameNaturalA:
    case stNameNaturalD:
      return NaturalCompareNames(A.FileName, B.FileName, true);
    case stFolderNaturalA:
    case stFolderNaturalD:
      return NaturalCompareNames(A.Path, B.Path, false);
  }
  // Reached only for a value outside the sixteen enumerators; 0 leaves every item where it is.
  return 0;
}

bool SortsBefore(const TThumb& A, const TThumb& B, TLG_Browser_SortType SortType) {
  const int c = CompareSortKeys(A, B, SortType);
  // Descending uses c > 0, not !(c < 0), so equal keys give false both ways and the comparator
  // stays a strict weak order.
  return IsDescendingSort(SortType) ? c > 0 : c < 0;
}

void SortThumbList(QList<TThumbEx*>& Items, TLG_Browser_SortType SortType) {
  // A stable sort gives exactly the order of repeated neighbour exchanges that never swap equal
  // keys (every key order here is a total preorder), without their quadratic cost.
  std::stable_sort(Items.begin(), Items.end(), [SortType](const TThumbEx* a, const TThumbEx* b) {
    // Non-null sorts before null, and two nulls give false both ways, so they keep their order.
    if (!a || !b) return a != nullptr && b == nullptr;
    return SortsBefore(*a, *b, SortType);
  });
}

QList<TThumbEx*> SortedThumbList(const QList<TThumbEx*>& Items, TLG_Browser_SortType SortType) {
  QList<TThumbEx*> out = Items;
  SortThumbList(out, SortType);
  return out;
}
