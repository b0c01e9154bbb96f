/*
 * Decides which thumbnails pass the settings' filter and which ones the loader defers. Passes
 * first matches the item's source against the browse mode, then branches on Filter.Type. Type 6
 * goes to PassesAdvanced, which combines the extension-list test (through TW_ExtensionsEqual) with
 * the date test. The "more recent than" test gets its threshold from Threshold. Threshold keeps
 * the result of TW_MoreRecentThreshold per step in mutable members, so the const predicate can
 * reuse it across a whole rebuild.
 */
#include "app/settings/thumb_filter.h"

#include <algorithm>

#include "thumbs/core/ascii_text.h"
#include "thumbs/core/extension_tables.h"
#include "thumbs/core/thumb.h"

namespace {

QStringView WithoutLeadingDots(QStringView Ext) {
  while (!Ext.isEmpty() && Ext.front() == u'.') Ext = Ext.mid(1);
  return Ext;
}

int DaysInMonth(int Year, int Month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
  const bool leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
  // Month must be 1..12, because it indexes kDays as Month - 1.
  return Month == 2 && leap ? 29 : kDays[Month - 1];
}

}  // namespace

bool TW_ExtensionsEqual(QStringView A, QStringView B) {
  A = WithoutLeadingDots(A);
  B = WithoutLeadingDots(B);
  // Only A is tested for emptiness, so an extension made only of dots matches nothing, not even
  // another one made only of dots.
  return !A.isEmpty() && tw::AsciiEqualsNoCase(A, B);
}

std::optional<TDateTime> TW_MonthsBack(TDateTime Now, int Months) {
  // Only calendar dates (years 1 to 9999) are split into fields; anything else (a clock gone
  // wrong, an unreadable value) gives no threshold rather than an undefined conversion.
  constexpr TDateTime kFirstDay = -693593.0, kAfterLastDay = 2958466.0;
  if (!(Now >= kFirstDay && Now < kAfterLastDay)) return std::nullopt;
  tw::DateTimeParts p = tw::DecodeDateTime(Now);
  // Months counted from year 0 keep the arithmetic in whole numbers.
  const long long total = (long long)p.year * 12 + (p.month - 1) - Months;
  // A total below 12 would land in year 0 or earlier, outside the encodable years.
  if (total < 12) return std::nullopt;
  p.year = int(total / 12);
  p.month = int(total % 12) + 1;
  // Example: 31 March 2023 back 1 month is February 2023, so the day becomes min(31, 28) = 28.
  p.day = std::min(p.day, DaysInMonth(p.year, p.month));
  TDateTime result = 0;
  // If the encoding of the moved date fails, there is no threshold at all rather than a wrong one.
  if (!tw::TryEncodeDateTime(p, result)) return std::nullopt;
  return result;
}

std::optional<TDateTime> TW_MoreRecentThreshold(int Step, TDateTime Now) {
  static constexpr int kMonths[5] = {12, 6, 3, 2, 1};
  static constexpr int kDays[5] = {21, 14, 7, 3, 1};
  if (Step >= 0 && Step < 5) return TW_MonthsBack(Now, kMonths[Step]);
  // Steps 5..9 subtract whole days from Now (step 5 gives 21 days back), so the time of day is
  // kept.
  if (Step >= 5 && Step < 10) return Now - kDays[Step - 5];
  return std::nullopt;
}

TDateTime TW_FilterDateOf(const TThumb& Item) {
  return Item.HasExif ? Item.ExifFileDate : Item.FileDate;
}

bool TW_DefersLoading(QStringView Extension, qint64 FileSize) {
  return !IsJpegExtension(Extension) && FileSize > 5'000'000;
}

bool TW_DefersLoading(const TThumb& Item) { return TW_DefersLoading(Item.Extension, Item.FileSize); }

TW_ThumbFilter::TW_ThumbFilter(const TTW_SearchCompareFilter& Filter,
                               const std::uint8_t& BrowseMode, IsCustomFormatFunc IsCustomFormat,
                               ClockFunc Clock)
    : Filter_(Filter),
      BrowseMode_(BrowseMode),
      IsCustomFormat_(std::move(IsCustomFormat)),
      Clock_(std::move(Clock)) {}

bool TW_ThumbFilter::Passes(const TThumb& Item) const {
  // A camera browse shows only the camera's pictures and a folder browse only files, whatever
  // the filter.
  const bool deviceMode = BrowseMode_ == 1;
  // BrowseMode_ is read through its reference on every call, so a change of browse mode applies to
  // the next test.
  if (Item.IsDeviceItem != deviceMode) return false;
  const QString& ext = Item.Extension;
  switch (Filter_.Type) {
    case 0:
      return true;
    case 1:
      // With no IsCustomFormat_ set, type 1 lets every item through and type 2 lets none through.
      return !(IsCustomFormat_ && IsCustomFormat_(ext));
    case 2:
      return IsCustomFormat_ && IsCustomFormat_(ext);
    case 3:
      return IsRawExtension(ext);
    case 4:
      return !IsVideoExtension(ext) && !IsRawExtension(ext);
    case 5:
      return IsVideoExtension(ext);
    case 6:
      return PassesAdvanced(Item);
    default:
      return true;
  }
}

bool TW_ThumbFilter::PassesAdvanced(const TThumb& Item) const {
  // When neither test is enabled, the advanced filter shows nothing rather than everything.
  if (!Filter_.EnableFormats && !Filter_.EnableDates) return false;
  if (Filter_.EnableFormats && !PassesFormats(Item.Extension)) return false;
  if (Filter_.EnableDates && !PassesDates(TW_FilterDateOf(Item))) return false;
  return true;
}

bool TW_ThumbFilter::PassesFormats(const QString& Extension) const {
  return std::any_of(Filter_.Formats.begin(), Filter_.Formats.end(),
                     [&](const TTW_FilterFormat& f) { return TW_ExtensionsEqual(Extension, f.Extension); });
}

bool TW_ThumbFilter::PassesDates(TDateTime Date) const {
  switch (Filter_.DateFilterType) {
    case 0:
      // If DateStart is later than DateEnd, no date passes.
      return Filter_.DateStart <= Date && Date <= Filter_.DateEnd;
    case 1: {
      const auto threshold = Threshold(Filter_.DateMoreRecent_Type);
      // A missing threshold (bad step or clock) fails the item instead of letting it through.
      return threshold && Date >= *threshold;
    }
    default:
      return false;
  }
}

std::optional<TDateTime> TW_ThumbFilter::Threshold(int Step) const {
  const auto now = std::chrono::steady_clock::now();
  // The threshold is recomputed on a new step, on the first call (CachedStep_ still -1), after a
  // full second, or if now is earlier than CachedAt_. A missing result is cached as well.
  if (Step != CachedStep_ || CachedStep_ < 0 || now - CachedAt_ >= std::chrono::seconds(1) ||
      now < CachedAt_) {
    CachedThreshold_ = TW_MoreRecentThreshold(Step, Clock_ ? Clock_() : tw::Now());
    CachedStep_ = Step;
    CachedAt_ = now;
  }
  return CachedThreshold_;
}
