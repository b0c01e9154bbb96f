#pragma once
// The one date-time representation of the program and its conversions.
//
// A date-time is a double: days since 1899-12-30 with the time of day as the fraction, in
// local time. Negative sentinels mark missing values. Every module converts through here so
// that listing, item loading, cache keys, captions and naming agree to the second.
#include <QDateTime>
#include <QString>

using TDateTime = double;

namespace tw {

inline constexpr TDateTime kNoDate = -1.0;       // a missing (EXIF) date
inline constexpr TDateTime kNoExifBlock = -2.0;  // the file carries no EXIF block at all

struct DateTimeParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, msec = 0;
  bool operator==(const DateTimeParts&) const = default;
};

bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int msec);
// False (and out untouched) for an invalid calendar date or time.
bool TryEncodeDateTime(const DateTimeParts& parts, TDateTime& out);
// Throws std::invalid_argument for an invalid date or time.
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int msec = 0);
// Milliseconds are rounded (with carry into seconds, minutes, ... days) before the split.
DateTimeParts DecodeDateTime(TDateTime value);
int YearOf(TDateTime value);

TDateTime FromQDateTime(const QDateTime& dt);  // taken in local time
QDateTime ToQDateTime(TDateTime value);        // a local QDateTime
TDateTime FromUnixTime(qint64 seconds, int msec = 0);
TDateTime Now();

// A file's date as every part of the program sees it: its modification time in local time,
// with the two-second resolution of the directory listing it is compared against (odd seconds
// are cut to the even second below). kNoDate when the file cannot be stat-ed.
TDateTime FileDate(const QString& path);

// The user's date and time formats, as Qt patterns. Tests pin fixed formats so that texts do
// not depend on the machine's locale.
struct FormatSettings {
  QString shortDateFormat;  // e.g. "dd/MM/yyyy"
  QString longTimeFormat;   // e.g. "HH:mm:ss"; never carries a time zone
  QString shortTimeFormat;  // e.g. "HH:mm"
  QChar dateSeparator = u'/';
  QChar timeSeparator = u':';
  QChar decimalSeparator = u'.';
};
FormatSettings SystemFormats();
FormatSettings FixedFormats();  // "yyyy-MM-dd", "HH:mm:ss", "HH:mm", '-', ':', '.'
FormatSettings Formats();       // the formats in force (initially SystemFormats())
void SetFormats(const FormatSettings& formats);

QString DateToStr(TDateTime value);
QString TimeToStr(TDateTime value);       // long time format
QString ShortTimeToStr(TDateTime value);
// Short date, then a blank and the long time unless the time of day is exactly midnight.
QString DateTimeToStr(TDateTime value);

}  // namespace tw
