#include "platform/datetime.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QFile>

#include <sys/stat.h>
#include <utime.h>

namespace {

struct EncodeCase {
  tw::DateTimeParts parts;
  double value;
};

class DateTimeEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(DateTimeEncode, RoundTripsThroughDayCount) {
  const auto& c = GetParam();
  EXPECT_DOUBLE_EQ(tw::EncodeDateTime(c.parts.year, c.parts.month, c.parts.day, c.parts.hour,
                                      c.parts.minute, c.parts.second, c.parts.msec),
                   c.value);
  EXPECT_EQ(tw::DecodeDateTime(c.value), c.parts);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DateTimeEncode,
    ::testing::Values(EncodeCase{{1899, 12, 30, 0, 0, 0, 0}, 0.0},
                      EncodeCase{{1900, 1, 1, 0, 0, 0, 0}, 2.0},
                      EncodeCase{{1899, 12, 30, 12, 0, 0, 0}, 0.5},
                      EncodeCase{{2000, 1, 1, 0, 0, 0, 0}, 36526.0},
                      EncodeCase{{2009, 7, 14, 18, 0, 0, 0}, 40008.75},
                      EncodeCase{{1899, 12, 29, 6, 0, 0, 0}, -1.25}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(DateTime, MillisecondsRoundWithCarryIntoTheNextDay) {
  // 23:59:59.9996 rounds to the next midnight, not to a 24:00 time.
  const double almostMidnight = 36526.0 + (86400000.0 - 0.4) / 86400000.0;
  EXPECT_EQ(tw::DecodeDateTime(almostMidnight), (tw::DateTimeParts{2000, 1, 2, 0, 0, 0, 0}));
  // 10:00:00.9996 carries into the seconds.
  const double v = 36526.0 + (36000000.0 + 999.6) / 86400000.0;
  EXPECT_EQ(tw::DecodeDateTime(v), (tw::DateTimeParts{2000, 1, 1, 10, 0, 1, 0}));
}

TEST(DateTime, InvalidPartsAreRefused) {
  double out = 7;
  EXPECT_FALSE(tw::TryEncodeDateTime({2009, 2, 30, 0, 0, 0, 0}, out));
  EXPECT_FALSE(tw::TryEncodeDateTime({2009, 13, 1, 0, 0, 0, 0}, out));
  EXPECT_FALSE(tw::TryEncodeDateTime({2009, 1, 1, 24, 0, 0, 0}, out));
  EXPECT_FALSE(tw::TryEncodeDateTime({0, 1, 1, 0, 0, 0, 0}, out));
  EXPECT_EQ(out, 7);
  EXPECT_THROW(tw::EncodeDateTime(2009, 2, 30), std::invalid_argument);
}

TEST(DateTime, TextsFollowThePinnedFormats) {
  const auto saved = tw::Formats();
  tw::SetFormats(tw::FixedFormats());
  EXPECT_EQ(tw::DateTimeToStr(tw::EncodeDateTime(2009, 7, 14, 10, 22, 5)), "2009-07-14 10:22:05");
  EXPECT_EQ(tw::DateTimeToStr(tw::EncodeDateTime(2009, 7, 14)), "2009-07-14");  // midnight: no time
  EXPECT_EQ(tw::ShortTimeToStr(tw::EncodeDateTime(2009, 7, 14, 8, 5)), "08:05");
  tw::SetFormats(saved);
}

TEST(DateTime, SystemFormatsCarryNoTimeZone) {
  EXPECT_FALSE(tw::SystemFormats().longTimeFormat.contains(u't'));
}

TEST(DateTime, FileDateIsLocalMtimeCutToEvenSeconds) {
  QTemporaryDir dir;
  const QString path = dir.filePath("a.jpg");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::LocalTime);
  struct utimbuf times {static_cast<time_t>(when.toSecsSinceEpoch()), static_cast<time_t>(when.toSecsSinceEpoch())};
  ASSERT_EQ(::utime(path.toLocal8Bit().constData(), &times), 0);
  EXPECT_DOUBLE_EQ(tw::FileDate(path), tw::EncodeDateTime(2021, 3, 4, 5, 6, 6));
  EXPECT_EQ(tw::FileDate(dir.filePath("missing.jpg")), tw::kNoDate);
}

TEST(DateTime, QDateTimeConversionKeepsLocalFields) {
  const QDateTime dt(QDate(2020, 2, 29), QTime(23, 59, 58, 500), Qt::LocalTime);
  const double v = tw::FromQDateTime(dt);
  EXPECT_EQ(tw::ToQDateTime(v), dt);
  EXPECT_EQ(tw::FromQDateTime(QDateTime()), tw::kNoDate);
}

}  // namespace
