#include "thumbs/core/lumigrid_utils.h"

#include "platform/imaging/orientation.h"
#include "platform/path_parts.h"
#include "platform/rounding.h"
#include "thumbs/core/ascii_text.h"
#include "thumbs/core/extension_tables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The extension of the name part from its last dot, with the dot; empty when the name part has
// no dot. A dot in a folder name never counts.
QStringView ExtensionOf(QStringView fileName) {
  const qsizetype dot = tw::ExtensionDot(fileName);
  return dot < 0 ? QStringView() : fileName.sliced(dot);
}

}  // namespace

// ---- EXIF orientation --------------------------------------------------------------------------

int RemapExifOrientation(int Orientation) {
  switch (Orientation) {
    case 5: return 7;
    case 6: return 8;
    case 7: return 5;
    case 8: return 6;
    default: return 0;
  }
}

void ApplyExifOrientation(QImage& Bitmap, int Orientation) {
  // The inverse of how the tag shows stored pixels; values outside 2..8 show them as stored.
  Bitmap = tw::Apply(Bitmap, tw::Inverse(tw::ExifDisplay(Orientation)));
}

void MakeUpright(QImage& Bitmap, int Orientation) {
  // Not ApplyExifOrientation of the remapped value: that uprights only 6 and 8, and leaves 2, 3
  // and 4 as stored and 5 and 7 upside down.
  Bitmap = tw::Apply(Bitmap, tw::ExifDisplay(Orientation));
}

// ---- Sizes and geometry ------------------------------------------------------------------------

void FitKeepingAspect(std::uint32_t& W, std::uint32_t& H, int MaxW, int MaxH) {
  // A layout with too little room can ask for a box of size 0 or less; nothing sensible fits.
  if (H == 0 || MaxW <= 0 || MaxH <= 0) return;
  const float ratio = float(W) / float(H);  // single precision, as the layout always used
  const auto toSize = [](double v) {
    return std::uint32_t(std::clamp<std::int64_t>(tw::Round64(v), 0,
                                                  std::numeric_limits<std::uint32_t>::max()));
  };
  // W / MaxW >= H / MaxH, decided exactly in integers.
  if (std::uint64_t(W) * std::uint64_t(MaxH) >= std::uint64_t(H) * std::uint64_t(MaxW)) {
    W = std::uint32_t(MaxW);
    H = toSize(double(MaxW) * (1.0 / double(ratio)));
  } else {
    H = std::uint32_t(MaxH);
    W = toSize(double(MaxH) * double(ratio));
  }
}

bool PointInRect(QPoint P, const QRect& R) {
  return R.left() <= P.x() && P.x() <= R.right() && R.top() <= P.y() && P.y() <= R.bottom();
}

QColor InvertColor(const QColor& Color) {
  const QColor rgb = Color.toRgb();
  return QColor(255 - rgb.red(), 255 - rgb.green(), 255 - rgb.blue(), rgb.alpha());
}

int CaptionLineCount(TLG_Thumb_CaptionsSettings Settings) { return Settings.count(); }

int ProgressPercent(int Pos, int Min, int Max) {
  if (Max < Min) return 0;
  if (Max == Min) return 100;
  // Differences in double: int arithmetic could overflow for extreme bounds.
  const double percent = (double(Pos) - double(Min) + 1.0) / (double(Max) - double(Min) + 1.0) * 100.0;
  return tw::Round(std::clamp(percent, double(std::numeric_limits<int>::min()),
                              double(std::numeric_limits<int>::max())));
}

TDateTime CombineDateTime(TDateTime Time, TDateTime Date) {
  // The time of day to the millisecond, rounded; a time within half a millisecond of the next
  // midnight counts as 24:00:00.000 (a whole day), never as 00:00 of the same day.
  double whole = 0;
  const auto msOfDay = tw::Round64(std::modf(std::fabs(Time), &whole) * 86400000.0);
  const auto hours = msOfDay / 3600000;
  const auto minutes = msOfDay / 60000 % 60;
  const auto seconds = msOfDay / 1000 % 60;
  const auto msecs = msOfDay % 1000;
  return Date + double(hours) / 24.0 + double(minutes) / 1440.0 + double(seconds) / 86400.0 +
         double(msecs) / 86400000.0;
}

// ---- Lists -------------------------------------------------------------------------------------

void AddUniqueString(const QString& S, QStringList& List) {
  if (!List.contains(S, Qt::CaseInsensitive)) List.append(S);
}

void CopyStringList(const QStringList* Source, QStringList*& Dest) {
  if (Dest == nullptr) return;
  if (Source == nullptr) {
    Dest = nullptr;
    return;
  }
  if (Source == Dest) return;  // copying a list onto itself must not clear it first
  Dest->clear();
  for (const QString& s : *Source) Dest->append(s);
}

// ---- The grid's extension filter ---------------------------------------------------------------

bool ExtensionMatchesFilter(QStringView Ext, QStringView Filter) {
  if (Filter == u"*.*") return true;
  if (Filter.size() == Ext.size() + 1 && Filter.startsWith(u'*') &&
      tw::AsciiEqualsNoCase(Filter.sliced(1), Ext))
    return true;
  return Filter == u"[RAW FILES]" && IsRawExtension(Ext);
}

bool MatchesFilter(QStringView FileName, QStringView Filter) {
  return ExtensionMatchesFilter(ExtensionOf(FileName), Filter);
}

// ---- Thumbnail cache key -----------------------------------------------------------------------

QString MakeIDString(const QString& FileName, qint64 FileSize, TDateTime FileDate) {
  return FileName + tw::DateTimeToStr(FileDate) + QString::number(FileSize);
}

// ---- Natural order of names --------------------------------------------------------------------

TDigitRun ScanDigitRun(QStringView S, int Pos, int Len) {
  TDigitRun run;
  run.NextPos = Pos;
  const int last = std::min<qsizetype>(Len, S.size());
  if (Pos < 1) return run;
  bool overflow = false;
  std::int64_t value = 0;
  int p = Pos;
  while (p <= last && IsDigit(S[p - 1])) {
    const int digit = S[p - 1].unicode() - u'0';
    if (!overflow) {
      if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
        overflow = true;
      else
        value = value * 10 + digit;
    }
    ++p;
  }
  run.Count = p - Pos;
  run.Value = overflow ? kDigitRunOverflowValue : value;
  run.NextPos = p;
  return run;
}

int NaturalCompareNames(QStringView A, QStringView B, bool WithExt) {
  QStringView extA, extB;
  if (WithExt) {
    // Names as the grid holds them; the extension is everything from the last dot.
    extA = ExtensionOf(A);
    extB = ExtensionOf(B);
    A.chop(extA.size());
    B.chop(extB.size());
  }
  // The names compare with their ASCII letters lower-cased; folding each code unit as it is
  // read keeps the sort free of allocations.
  const int lenA = int(A.size()), lenB = int(B.size());
  const auto lowerAt = [](QStringView s, int pos) { return int(tw::AsciiLower(s[pos - 1].unicode())); };

  int result = 0;
  if (lenA > 0 && lenB > 0 && !tw::AsciiEqualsNoCase(A, B)) {
    int i = 1, j = 1;
    while (result == 0 && i <= lenA && j <= lenB) {
      const TDigitRun runA = ScanDigitRun(A, i, lenA);
      const TDigitRun runB = ScanDigitRun(B, j, lenB);
      if (runA.Count == 0 || runB.Count == 0) {
        result = lowerAt(A, i) - lowerAt(B, j);
        ++i;
        ++j;
      } else {
        result = runA.Count != runB.Count ? Sign(runA.Count - runB.Count)
                                          : Sign(runA.Value - runB.Value);
        i = runA.NextPos;
        j = runB.NextPos;
      }
    }
  }
  if (result == 0) result = Sign(lenA - lenB);
  if (result == 0 && WithExt) {
    const qsizetype n = std::min(extA.size(), extB.size());
    for (qsizetype k = 0; k < n && result == 0; ++k)
      result = int(extA[k].unicode()) - int(extB[k].unicode());
    if (result == 0) result = int(extA.size() - extB.size());
  }
  return result;
}

// ---- Pick mode to date level -------------------------------------------------------------------

std::uint8_t GroupLevelOfPickMode(std::uint8_t PickMode) {
  switch (PickMode % 128) {
    case 4: case 11: return 1;
    case 5: case 12: return 2;
    case 6: case 13: return 3;
    case 7: case 14: return 4;
    case 8: case 15: return 5;
    default: return 0;
  }
}
