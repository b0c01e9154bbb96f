#pragma once
// Small stateless helpers shared by the thumbnail browser and the import application: EXIF
// orientation, fitting sizes, hit tests, progress, list helpers, the grid's extension filter,
// the thumbnail cache key and the natural order of file names.
#include "platform/datetime.h"
#include "thumbs/core/lumigrid_types.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>

// ---- EXIF orientation (1 upright .. 8, as the EXIF standard numbers them) ----------------------

// 5 -> 7, 6 -> 8, 7 -> 5, 8 -> 6; every other value -> 0.
int RemapExifOrientation(int Orientation);

// Turns an upright picture into the way a camera stores a picture tagged with Orientation (the
// inverse of the EXIF display transform, tw::ExifDisplay), in place:
//   2 mirror left-right            3 half turn                   4 mirror top-bottom
//   5 quarter turn clockwise, then mirror left-right (a transpose)
//   6 quarter turn counter-clockwise
//   7 quarter turn counter-clockwise, then mirror left-right (a transverse)
//   8 quarter turn clockwise       0, 1 and anything else: unchanged
// The pixel format is kept.
void ApplyExifOrientation(QImage& Bitmap, int Orientation);

// Makes a stored picture tagged with Orientation upright, for every orientation 2 to 8 (the
// EXIF display transform; MakeUpright(ApplyExifOrientation(B, o), o) gives B back). Used for
// camera RAW previews, which are stored as the sensor saw them.
void MakeUpright(QImage& Bitmap, int Orientation);

// ---- Sizes and geometry ------------------------------------------------------------------------

// Scales W x H to fit MaxW x MaxH, enlarging or reducing, keeping the aspect ratio held as a
// single-precision float (so 10 x 7 into 5 wide gives 5 x 3, as the grid has always laid it
// out). Leaves W and H unchanged when H is 0 or MaxW or MaxH is not positive.
void FitKeepingAspect(std::uint32_t& W, std::uint32_t& H, int MaxW, int MaxH);

// True when R.left() <= P.x() <= R.right() and R.top() <= P.y() <= R.bottom(): all four edges
// count as inside. R carries inclusive edges as its coordinates (QRect(QPoint(Left, Top),
// QPoint(Right, Bottom)) or QRect::setCoords); it is not normalised, so a rect whose right is
// left of its left contains nothing.
bool PointInRect(QPoint P, const QRect& R);

// RGB(255 - R, 255 - G, 255 - B); alpha kept.
QColor InvertColor(const QColor& Color);

// Number of caption lines the set asks for (0 to 8).
int CaptionLineCount(TLG_Thumb_CaptionsSettings Settings);

// 0 when Max < Min, 100 when Max = Min, otherwise Round((Pos - Min + 1) / (Max - Min + 1) * 100)
// with ties to even. File jobs pass the 1-based number of the file just handled, 1 and the
// number of files, so the last file gives 100.
int ProgressPercent(int Pos, int Min, int Max);

// Date with the time of day of Time (hours, minutes, seconds and milliseconds) added.
TDateTime CombineDateTime(TDateTime Time, TDateTime Date);

// ---- Lists -------------------------------------------------------------------------------------

// List is set and 0 <= Index < its size.
template <typename List>
bool IsValidListIndex(const List* list, qsizetype Index) {
  return list != nullptr && Index >= 0 && Index < qsizetype(list->size());
}

// Appends S unless List already holds it, ignoring case.
void AddUniqueString(const QString& S, QStringList& List);

// When Dest is null nothing happens; when Source is null, Dest is set to null (the list it
// pointed to is neither cleared nor freed); otherwise *Dest becomes a copy of *Source.
void CopyStringList(const QStringList* Source, QStringList*& Dest);

// ---- The grid's extension filter ---------------------------------------------------------------

// Ext with its dot. True for the filter "*.*", for "*" + Ext (ignoring ASCII case), and for
// "[RAW FILES]" when Ext is a camera RAW extension. "*.*" and "[RAW FILES]" must match exactly.
bool ExtensionMatchesFilter(QStringView Ext, QStringView Filter);

// ExtensionMatchesFilter of FileName's extension (from the last dot of its name part).
bool MatchesFilter(QStringView FileName, QStringView Filter);

// ---- Thumbnail cache key -----------------------------------------------------------------------

// FileName + the file date as date-time text + the size, without separators. The date text
// follows the formats in force (tw::Formats()) and carries no time zone, so a key changes when
// the user changes the date format but not at a daylight-saving switch.
QString MakeIDString(const QString& FileName, qint64 FileSize, TDateTime FileDate);

// ---- Natural order of names --------------------------------------------------------------------

// One of the ten ASCII digits.
constexpr bool IsDigit(QChar C) { return C.unicode() >= u'0' && C.unicode() <= u'9'; }

// -1, 0 or 1.
constexpr int Sign(std::int64_t N) { return (N > 0) - (N < 0); }

// The value a digit run too long for 64 bits counts as.
inline constexpr std::int64_t kDigitRunOverflowValue = std::int64_t(1) << 62;

struct TDigitRun {
  int Count = 0;            // digits in the run; 0 when S[Pos] is no digit
  std::int64_t Value = 0;   // the run read as a number, kDigitRunOverflowValue when too big
  int NextPos = 0;          // Pos + Count: the first position after the run
};

// The maximal run of digits starting at Pos (1-based) of S and ending at Len at the latest.
TDigitRun ScanDigitRun(QStringView S, int Pos, int Len);

// Negative when A sorts before B, 0 when equal, positive after; only the sign means anything.
// Digit runs compare by length first (a longer run sorts after, so "007" after "8"), then by
// value; other UTF-16 code units compare by code after ASCII lower-casing; then the shorter name
// first. With WithExt the extensions are cut off first and compared last, case-sensitively.
int NaturalCompareNames(QStringView A, QStringView B, bool WithExt);

// ---- Pick mode to date level -------------------------------------------------------------------

// The top bit is ignored; 4/11 -> 1 (same year), 5/12 -> 2 (same month), 6/13 -> 3 (same day),
// 7/14 -> 4 (same year and month), 8/15 -> 5 (same date); anything else -> 0.
std::uint8_t GroupLevelOfPickMode(std::uint8_t PickMode);
