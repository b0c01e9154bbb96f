#pragma once
// Which thumbnails the main window lets the grid show (the grid's OnItemSearchCompare) and
// which it lets the loader leave to the end (OnAddToQue_SetConditions), decided from the
// settings' filter and browse mode alone. Widget-free; the grid calls both on the main thread.
#include <QString>
#include <QStringView>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/settings/settings_types.h"
#include "platform/datetime.h"

class TThumb;

// Extensions compared as the filter lists them: leading dots do not count (".jpg", "jpg" and
// "..jpg" are one extension) and ASCII letters compare without case. An extension without
// anything after its dots equals nothing.
bool TW_ExtensionsEqual(QStringView A, QStringView B);

// Now moved back Months calendar months, keeping the time of day and the day of the month,
// which is clipped to the last day of the target month (31 March back one month is 28 or 29
// February). Nothing when Now or the result lies outside the years 1 to 9999.
std::optional<TDateTime> TW_MonthsBack(TDateTime Now, int Months);

// The oldest date the "more recent than" step Step (0 one year ... 9 one day) lets through at
// the moment Now: 12, 6, 3, 2 or 1 months back, then 21, 14, 7, 3 or 1 days back. Nothing for a
// step outside 0..9.
std::optional<TDateTime> TW_MoreRecentThreshold(int Step, TDateTime Now);

// The date a filter tests: the EXIF date when the item has EXIF data (which may be the missing
// date, -1, and then fails every date range), otherwise the file date.
TDateTime TW_FilterDateOf(const TThumb& Item);

// The loader leaves a file to the end when it is not a JPEG and larger than 5,000,000 bytes
// (sizes are 64-bit: a 3 GiB video is large, not negative).
bool TW_DefersLoading(QStringView Extension, qint64 FileSize);
bool TW_DefersLoading(const TThumb& Item);

// The filter predicate over live settings: it keeps references to Filter and reads them at each
// call, so a change of the settings applies to the next rebuild of the visible list.
class TW_ThumbFilter {
 public:
  using IsCustomFormatFunc = std::function<bool(const QString& Extension)>;
  using ClockFunc = std::function<TDateTime()>;

  // IsCustomFormat tells the grid's custom formats (unset: none is custom); Clock gives "now"
  // for the "more recent than" test (unset: tw::Now). BrowseMode is read through its reference:
  // 1 shows only camera items, any other value only files. Asking the clock costs more than
  // the rest of the test, so a threshold is reused for up to one second (of the steady clock)
  // while the step stays the same: a rebuild of the visible list asks the clock about once.
  TW_ThumbFilter(const TTW_SearchCompareFilter& Filter, const std::uint8_t& BrowseMode,
                 IsCustomFormatFunc IsCustomFormat = {}, ClockFunc Clock = {});

  // The source test, then by Filter.Type: 0 all, 1 not a custom format, 2 a custom format, 3 camera
  // RAW, 4 neither RAW nor video, 5 video, 6 the advanced filter, any other value all.
  bool Passes(const TThumb& Item) const;

  // The advanced filter alone: the extension list and/or the date test as enabled; an item
  // passes neither when neither is enabled. The date test is the inclusive range DateStart ..
  // DateEnd for DateFilterType 0, the "more recent than" threshold for 1, and fails for any
  // other stored type or step.
  bool PassesAdvanced(const TThumb& Item) const;

 private:
  bool PassesFormats(const QString& Extension) const;
  bool PassesDates(TDateTime Date) const;
  std::optional<TDateTime> Threshold(int Step) const;

  const TTW_SearchCompareFilter& Filter_;
  const std::uint8_t& BrowseMode_;
  IsCustomFormatFunc IsCustomFormat_;
  ClockFunc Clock_;
  // The last threshold, its step and when it was computed (main thread only).
  mutable std::optional<TDateTime> CachedThreshold_;
  mutable int CachedStep_ = -1;
  mutable std::chrono::steady_clock::time_point CachedAt_{};
};
