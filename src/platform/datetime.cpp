/*
 * Converts between the program's double date-times (days since 1899-12-30, time of day as the
 * fraction) and calendar parts, Qt date-times, Unix times and file modification times, and turns
 * them into text. Encoding goes through TryEncodeDateTime and decoding through DecodeDateTime, and
 * the other conversions and formatters are built on these two. The format patterns are one
 * process-wide FormatSettings behind a read-write lock. It is filled from the system locale on
 * first use and replaced by SetFormats.
 */
#include "platform/datetime.h"

#include <QLocale>
#include <QReadWriteLock>
#include <QTimeZone>

#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <stdexcept>

namespace tw {
namespace {

// Subtracting this from a QDate's Julian day gives the day count: 1900-01-01 is Julian day
// 2415021, so it encodes as 2.
constexpr qint64 kJulianDayOfEpoch = 2415019;  // 1899-12-30
constexpr qint64 kMsPerDay = 86400000;

// Function-local statics are built once, on first call; every read or write of currentFormats()
// holds this lock.
QReadWriteLock& formatsLock() {
  static QReadWriteLock lock;
  return lock;
}
FormatSettings& currentFormats() {
  static FormatSettings formats = SystemFormats();
  return formats;
}

// Qt's long formats may carry the time zone ("t"); a zone would change texts (and cache keys)
// at every daylight-saving switch, so it is removed.
QString withoutZone(QString pattern) {
  pattern.remove(u't');
  return pattern.trimmed();
}

// Returns the first non-letter, e.g. '/' for "dd/MM/yyyy"; an empty or all-letter pattern yields
// the fallback.
QChar firstSeparator(const QString& pattern, QChar fallback) {
  for (QChar c : pattern)
    if (!c.isLetter()) return c;
  return fallback;
}

// An empty pattern gives empty text. Formatting uses the C locale, so any month or day names in
// the pattern come out in the C locale's names.
QString formatWith(TDateTime value, const QString& pattern) {
  if (pattern.isEmpty()) return {};
  const DateTimeParts p = DecodeDateTime(value);
  const QDateTime dt(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.msec));
  return QLocale::c().toString(dt, pattern);
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && QDate::isValid(year, month, day);
}

bool IsValidTime(int hour, int minute, int second, int msec) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
         msec >= 0 && msec < 1000;
}

bool TryEncodeDateTime(const DateTimeParts& p, TDateTime& out) {
  if (!IsValidDate(p.year, p.month, p.day) || !IsValidTime(p.hour, p.minute, p.second, p.msec))
    return false;
  const double days = double(QDate(p.year, p.month, p.day).toJulianDay() - kJulianDayOfEpoch);
  // Example: 1899-12-29 06:00 has days -1 and time 0.25, and encodes as -1.25, so the fraction's
  // magnitude is always the time of day.
  const double time = (p.hour * 3600000.0 + p.minute * 60000.0 + p.second * 1000.0 + p.msec) /
                      double(kMsPerDay);
  // Before the epoch the fraction still counts forward from midnight of the (negative) day.
  out = days >= 0 ? days + time : days - time;
  return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
  TDateTime value = 0;
  if (!TryEncodeDateTime({year, month, day, hour, minute, second, msec}, value))
    throw std::invalid_argument("invalid date or time");
  return value;
}

DateTimeParts DecodeDateTime(TDateTime value) {
  // std::trunc rounds toward zero, so -1.25 gives day -1 and fraction 0.25 (06:00), undoing the
  // encoding above.
  const double wholeDays = std::trunc(value);
  qint64 days = static_cast<qint64>(wholeDays);
  qint64 ms = static_cast<qint64>(std::nearbyint(std::fabs(value - wholeDays) * kMsPerDay));
  // E.g. a fraction of 0.9999999999 rounds to 86400000 ms; the carry moves away from zero,
  // matching the sign rule of the encoding.
  if (ms >= kMsPerDay) {  // rounding carried into the next day
    ms -= kMsPerDay;
    days += value >= 0 ? 1 : -1;
  }
  const QDate date = QDate::fromJulianDay(days + kJulianDayOfEpoch);
  DateTimeParts p;
  p.year = date.year();
  p.month = date.month();
  p.day = date.day();
  // Example: 45296789 ms splits into 12:34:56.789.
  p.hour = int(ms / 3600000);
  p.minute = int(ms / 60000 % 60);
  p.second = int(ms / 1000 % 60);
  p.msec = int(ms % 1000);
  return p;
}

int YearOf(TDateTime value) { return DecodeDateTime(value).year; }

TDateTime FromQDateTime(const QDateTime& dt) {
  // A local date outside years 1..9999 also fails TryEncodeDateTime, leaving kNoDate.
  if (!dt.isValid()) return kNoDate;
  const QDateTime local = dt.toLocalTime();
  const QDate d = local.date();
  const QTime t = local.time();
  TDateTime out = kNoDate;
  TryEncodeDateTime({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()}, out);
  return out;
}

// Sentinels are not treated specially: kNoDate (-1.0) comes back as 1899-12-29 at midnight.
QDateTime ToQDateTime(TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.msec),
                   Qt::LocalTime);
}

// msec is not checked here; a value outside 0..999 makes TryEncodeDateTime fail, giving kNoDate.
TDateTime FromUnixTime(qint64 seconds, int msec) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm local {};
  if (!localtime_r(&t, &local)) return kNoDate;
  TDateTime out = kNoDate;
  TryEncodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec, msec},
                    out);
  return out;
}

TDateTime Now() { return FromQDateTime(QDateTime::currentDateTime()); }

TDateTime FileDate(const QString& path) {
  struct stat st {};
  const QByteArray native = path.toLocal8Bit();
  // stat follows a symbolic link; when that fails (a dangling link), lstat supplies the link's own
  // time.
  if (::stat(native.constData(), &st) != 0 && ::lstat(native.constData(), &st) != 0) return kNoDate;
  const time_t t = st.st_mtime;
  struct tm local {};
  if (!localtime_r(&t, &local)) return kNoDate;
  TDateTime out = kNoDate;
  // Clearing the lowest bit of the seconds cuts 37 to 36; milliseconds are dropped.
  TryEncodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec & ~1, 0},
                    out);
  return out;
}

FormatSettings SystemFormats() {
  const QLocale locale = QLocale::system();
  FormatSettings f;
  f.shortDateFormat = locale.dateFormat(QLocale::ShortFormat);
  f.longTimeFormat = withoutZone(locale.timeFormat(QLocale::LongFormat));
  f.shortTimeFormat = withoutZone(locale.timeFormat(QLocale::ShortFormat));
  f.dateSeparator = firstSeparator(f.shortDateFormat, u'/');
  f.timeSeparator = firstSeparator(f.longTimeFormat, u':');
  // An empty decimal point from the locale falls back to '.'.
  f.decimalSeparator = locale.decimalPoint().isEmpty() ? u'.' : locale.decimalPoint().at(0);
  return f;
}

FormatSettings FixedFormats() {
  return {QStringLiteral("yyyy-MM-dd"), QStringLiteral("HH:mm:ss"), QStringLiteral("HH:mm"), u'-',
          u':', u'.'};
}

FormatSettings Formats() {
  // A copy is returned, so callers format without holding the lock.
  QReadLocker lock(&formatsLock());
  return currentFormats();
}

void SetFormats(const FormatSettings& formats) {
  QWriteLocker lock(&formatsLock());
  currentFormats() = formats;
}

QString DateToStr(TDateTime value) { return formatWith(value, Formats().shortDateFormat); }
QString TimeToStr(TDateTime value) { return formatWith(value, Formats().longTimeFormat); }
QString ShortTimeToStr(TDateTime value) { return formatWith(value, Formats().shortTimeFormat); }

QString DateTimeToStr(TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  // The settings are read once, so date and time use the same patterns even if SetFormats runs in
  // between.
  const FormatSettings f = Formats();
  QString text = formatWith(value, f.shortDateFormat);
  if (p.hour || p.minute || p.second || p.msec) text += u' ' + formatWith(value, f.longTimeFormat);
  return text;
}

}  // namespace tw
