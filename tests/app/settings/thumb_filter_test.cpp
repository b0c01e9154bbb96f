// The thumbnail filter predicate, the "more recent than" month arithmetic under a fixed clock,
// the loader's deferral condition, and stored filter values no control can produce.
#include "app/settings/thumb_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "thumbs/core/ascii_text.h"
#include "thumbs/core/thumb.h"

namespace {

// Sets only the extension and the source, which is all the source and type tests read. The
// returned pointer is dereferenced at the call site and lives until the end of that full
// expression.
std::unique_ptr<TThumb> Item(const QString& Ext, bool Device = false) {
  auto t = std::make_unique<TThumb>();
  t->Extension = Ext;
  t->IsDeviceItem = Device;
  return t;
}

// Adds the three inputs the date test reads: whether the item has EXIF, the EXIF date and the file
// date.
std::unique_ptr<TThumb> DatedItem(const QString& Ext, bool HasExif, TDateTime ExifDate,
                                  TDateTime FileDate) {
  auto t = Item(Ext);
  t->HasExif = HasExif;
  t->ExifFileDate = ExifDate;
  t->FileDate = FileDate;
  return t;
}

// The custom-format predicate given to TW_ThumbFilter: only ".xyz", in any ASCII case, counts as
// custom.
bool IsXyz(const QString& Ext) { return tw::AsciiEqualsNoCase(Ext, u".xyz"); }

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0) {
  return tw::EncodeDateTime(y, mo, d, h, mi);
}

// One row: browse mode, whether the item comes from a device, the stored filter type, the
// extension, and the expected result.
struct TypeCase {
  int BrowseMode;
  bool Device;
  int Type;
  const char* Ext;
  bool Passes;
};

TEST(ThumbFilter, SourceTestThenFilterTypeDecide) {
  const TypeCase cases[] = {
      // The source test hides the other source's items whatever the filter.
      {0, true, 0, ".jpg", false},
      {1, false, 0, ".jpg", false},
      {1, true, 0, ".jpg", true},
      {1, false, 7, ".jpg", false},
      {0, false, 0, ".jpg", true},
      {5, false, 0, ".jpg", true},  // an unknown browse mode is a folder browse
      {5, true, 0, ".jpg", false},
      // 1 standard formats, 2 custom formats.
      {0, false, 1, ".jpg", true},
      {0, false, 1, ".XYZ", false},
      {0, false, 2, ".xyz", true},
      {0, false, 2, ".jpg", false},
      // 3 RAW, 4 neither RAW nor video, 5 video.
      {0, false, 3, ".CR2", true},
      {0, false, 3, ".cr2", true},
      {0, false, 3, ".jpg", false},
      {0, false, 3, ".mp4", false},
      {0, false, 4, ".jpg", true},
      {0, false, 4, ".xyz", true},
      {0, false, 4, ".CR2", false},
      {0, false, 4, ".mp4", false},
      {0, false, 5, ".mp4", true},
      {0, false, 5, ".MOV", true},
      {0, false, 5, ".jpg", false},
      {1, true, 5, ".jpg", false},
      // Stored types no list item offers show every item of the source.
      {0, false, 7, ".CR2", true},
      {0, false, 255, ".mp4", true},
  };
  // Each case builds a fresh filter and predicate. Mode 1 admits only device items, and every
  // other mode, including 5, admits only non-device items. Only then does the type decide. So with
  // type 7 in mode 1, a non-device item fails, and ".XYZ" fails type 1 because IsXyz marks it
  // custom.
  for (const auto& c : cases) {
    TTW_SearchCompareFilter filter;
    filter.Type = std::uint8_t(c.Type);
    const std::uint8_t mode = std::uint8_t(c.BrowseMode);
    const TW_ThumbFilter f(filter, mode, IsXyz);
    EXPECT_EQ(f.Passes(*Item(c.Ext, c.Device)), c.Passes)
        << "mode " << c.BrowseMode << " device " << c.Device << " type " << c.Type << " " << c.Ext;
  }
}

// With no custom predicate, ".xyz" passes type 1 and fails type 2. Type is set after f is built
// and still takes effect.
TEST(ThumbFilter, WithoutCustomFormatsNothingIsCustom) {
  TTW_SearchCompareFilter filter;
  const std::uint8_t mode = 0;
  const TW_ThumbFilter f(filter, mode);
  filter.Type = 1;
  EXPECT_TRUE(f.Passes(*Item(".xyz")));
  filter.Type = 2;
  EXPECT_FALSE(f.Passes(*Item(".xyz")));
}

// TW_ThumbFilter reads the filter and the mode through references on each Passes call, so later
// changes apply at once. ".nef" fails type 5 (video) and fails mode 1 because it is not a device
// item.
TEST(ThumbFilter, FollowsTheLiveSettings) {
  TTW_SearchCompareFilter filter;
  std::uint8_t mode = 0;
  const TW_ThumbFilter f(filter, mode);
  const auto raw = Item(".nef");
  EXPECT_TRUE(f.Passes(*raw));
  filter.Type = 5;
  EXPECT_FALSE(f.Passes(*raw));
  filter.Type = 0;
  mode = 1;
  EXPECT_FALSE(f.Passes(*raw));
}

struct AdvancedCase {
  bool EnableFormats;
  bool EnableDates;
  const char* Ext;
  TDateTime Date;
  bool Passes;
};

// Type 6 uses the advanced settings. With neither part enabled, every item is hidden. The formats
// part passes listed extensions in any case and fails an empty one. When both parts are enabled,
// both must pass. 08:00 and 18:30 pass, while 07:59 and 18:31 fail.
TEST(ThumbFilterAdvanced, FormatsAndDatesCombine) {
  const TDateTime start = At(2024, 5, 1, 8, 0), end = At(2024, 5, 31, 18, 30);
  const AdvancedCase cases[] = {
      {false, false, ".jpg", At(2024, 5, 10), false},  // neither enabled: hidden
      {true, false, ".jpg", At(2020, 1, 1), true},
      {true, false, ".JPG", At(2020, 1, 1), true},
      {true, false, ".tif", At(2024, 5, 10), false},
      {true, false, "", At(2024, 5, 10), false},
      {false, true, ".tif", At(2024, 5, 10), true},
      {false, true, ".tif", At(2024, 6, 1), false},
      {true, true, ".jpg", At(2024, 5, 10), true},
      {true, true, ".tif", At(2024, 5, 10), false},
      {true, true, ".jpg", At(2024, 6, 10), false},
      // Both ends belong to the range, to the second.
      {false, true, ".jpg", start, true},
      {false, true, ".jpg", end, true},
      {false, true, ".jpg", At(2024, 5, 1, 7, 59), false},
      {false, true, ".jpg", At(2024, 5, 31, 18, 31), false},
  };
  for (const auto& c : cases) {
    TTW_SearchCompareFilter filter;
    filter.Type = 6;
    filter.EnableFormats = c.EnableFormats;
    filter.EnableDates = c.EnableDates;
    filter.DateFilterType = 0;
    filter.DateStart = start;
    filter.DateEnd = end;
    filter.AddFormat(".jpg");
    const std::uint8_t mode = 0;
    const TW_ThumbFilter f(filter, mode);
    // HasExif is set and the file date is in 1999, so the result comes from the EXIF date alone.
    EXPECT_EQ(f.Passes(*DatedItem(c.Ext, true, c.Date, At(1999, 1, 1))), c.Passes)
        << c.EnableFormats << c.EnableDates << " " << c.Ext << " " << c.Date;
  }
}

TEST(ThumbFilterAdvanced, TheDateIsTheExifDateOnlyWhenThereIsExif) {
  TTW_SearchCompareFilter filter;
  filter.Type = 6;
  filter.EnableDates = true;
  filter.DateStart = At(2024, 5, 1);
  filter.DateEnd = At(2024, 5, 31);
  const std::uint8_t mode = 0;
  const TW_ThumbFilter f(filter, mode);
  // No EXIF: the file date decides, whatever the EXIF field holds.
  EXPECT_TRUE(f.Passes(*DatedItem(".png", false, tw::kNoDate, At(2024, 5, 10))));
  EXPECT_TRUE(f.Passes(*DatedItem(".png", false, At(2000, 1, 1), At(2024, 5, 10))));
  // EXIF: the EXIF date decides; EXIF without a readable date fails every range.
  EXPECT_FALSE(f.Passes(*DatedItem(".jpg", true, At(2000, 1, 1), At(2024, 5, 10))));
  EXPECT_FALSE(f.Passes(*DatedItem(".jpg", true, tw::kNoDate, At(2024, 5, 10))));
}

// Listed extensions match regardless of their leading dots and their case: "xyz" matches ".XYZ",
// and "..Abc" matches ".abc".
TEST(ThumbFilterAdvanced, ListedExtensionsMatchWhateverTheirDotsAndCase) {
  TTW_SearchCompareFilter filter;
  filter.Type = 6;
  filter.EnableFormats = true;
  for (const char* e : {"xyz", "..Abc", ".", ""}) filter.AddFormat(e);
  const std::uint8_t mode = 0;
  const TW_ThumbFilter f(filter, mode);
  EXPECT_TRUE(f.Passes(*Item(".XYZ")));
  EXPECT_TRUE(f.Passes(*Item(".abc")));
  EXPECT_FALSE(f.Passes(*Item("")));  // "." and "" name no extension
  EXPECT_FALSE(f.Passes(*Item(".jpg")));
}

struct StepCase {
  int Step;
  TDateTime Threshold;
};

// From 31 March 2024 at 10:00, steps 0 to 9 go back 1 year, 6, 3, 2 and 1 months, then 3, 2 and 1
// weeks, 3 days and 1 day. The time of day is kept. Month steps clip to the target month's last
// day, so six months back gives 30 September.
TEST(MoreRecentThan, EveryStepOnTheLastDayOfMarchInALeapYear) {
  const TDateTime now = At(2024, 3, 31, 10, 0);
  const StepCase cases[] = {
      {0, At(2023, 3, 31, 10, 0)},  {1, At(2023, 9, 30, 10, 0)},  {2, At(2023, 12, 31, 10, 0)},
      {3, At(2024, 1, 31, 10, 0)},  {4, At(2024, 2, 29, 10, 0)},  {5, At(2024, 3, 10, 10, 0)},
      {6, At(2024, 3, 17, 10, 0)},  {7, At(2024, 3, 24, 10, 0)},  {8, At(2024, 3, 28, 10, 0)},
      {9, At(2024, 3, 30, 10, 0)},
  };
  for (const auto& c : cases) {
    TTW_SearchCompareFilter filter;
    filter.Type = 6;
    filter.EnableDates = true;
    filter.DateFilterType = 1;
    filter.DateMoreRecent_Type = std::uint8_t(c.Step);
    const std::uint8_t mode = 0;
    // The injected clock makes the result independent of the real time. The empty braces mean no
    // custom predicate.
    const TW_ThumbFilter f(filter, mode, {}, [now] { return now; });
    const auto threshold = TW_MoreRecentThreshold(c.Step, now);
    ASSERT_TRUE(threshold.has_value()) << c.Step;
    EXPECT_NEAR(*threshold, c.Threshold, 1e-9) << "step " << c.Step;
    const double minute = 1.0 / 1440;
    // An item dated exactly at the threshold passes and one dated a minute earlier fails, so the
    // threshold is inclusive. The file date of 0 plays no part because HasExif is set.
    EXPECT_TRUE(f.Passes(*DatedItem(".jpg", true, c.Threshold, 0))) << "step " << c.Step;
    EXPECT_TRUE(f.Passes(*DatedItem(".jpg", true, now, 0))) << "step " << c.Step;
    EXPECT_FALSE(f.Passes(*DatedItem(".jpg", true, c.Threshold - minute, 0))) << "step " << c.Step;
  }
}

// Step 4 is one month. From 31 March it gives 29 February in 2024 and 2000, but 28 February in
// 2023 and 2100, since 2100 is a century year not divisible by 400. From 15 January it crosses
// into December of the year before. These items have no EXIF, so the file date decides.
TEST(MoreRecentThan, OneMonthBackFromTheLastOfMarchClipsToFebruarysEnd) {
  struct {
    TDateTime Now, Passes, Fails;
  } const cases[] = {
      {At(2024, 3, 31, 10, 0), At(2024, 2, 29, 10, 0), At(2024, 2, 29, 9, 59)},
      {At(2023, 3, 31, 10, 0), At(2023, 2, 28, 10, 0), At(2023, 2, 28, 9, 59)},
      {At(2100, 3, 31, 10, 0), At(2100, 2, 28, 10, 0), At(2100, 2, 28, 9, 59)},  // no leap day
      {At(2000, 3, 31, 10, 0), At(2000, 2, 29, 10, 0), At(2000, 2, 29, 9, 59)},
      {At(2024, 1, 15, 23, 0), At(2023, 12, 15, 23, 0), At(2023, 12, 15, 22, 59)},  // year back
  };
  for (const auto& c : cases) {
    TTW_SearchCompareFilter filter;
    filter.Type = 6;
    filter.EnableDates = true;
    filter.DateFilterType = 1;
    filter.DateMoreRecent_Type = 4;
    const std::uint8_t mode = 0;
    const TDateTime now = c.Now;
    const TW_ThumbFilter f(filter, mode, {}, [now] { return now; });
    EXPECT_TRUE(f.Passes(*DatedItem(".jpg", false, tw::kNoDate, c.Passes))) << c.Now;
    EXPECT_FALSE(f.Passes(*DatedItem(".jpg", false, tw::kNoDate, c.Fails))) << c.Now;
  }
}

// The clock is read once across 1000 Passes calls and read again only after DateMoreRecent_Type
// changes. The 29 March 12:00 item is older than the one-day threshold (30 March 10:00) but newer
// than the three-day threshold (28 March 10:00).
TEST(MoreRecentThan, ARebuildAsksTheClockOnceAndAStepChangeAppliesAtOnce) {
  TTW_SearchCompareFilter filter;
  filter.Type = 6;
  filter.EnableDates = true;
  filter.DateFilterType = 1;
  filter.DateMoreRecent_Type = 9;  // 1 day
  const std::uint8_t mode = 0;
  int asked = 0;
  const TW_ThumbFilter f(filter, mode, {}, [&asked] {
    ++asked;
    return At(2024, 3, 31, 10, 0);
  });
  const auto twoDaysOld = DatedItem(".jpg", false, tw::kNoDate, At(2024, 3, 29, 12, 0));
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(f.Passes(*twoDaysOld));
  EXPECT_EQ(asked, 1);
  filter.DateMoreRecent_Type = 8;  // 3 days
  EXPECT_TRUE(f.Passes(*twoDaysOld));
  EXPECT_EQ(asked, 2);
}

// Twelve months back from year 1 falls before year 1, so there is no value; from year 2 there is.
// Steps outside 0 to 9, such as 10 and −1, give no threshold.
TEST(MoreRecentThan, MonthsBeforeYearOneGiveNoThreshold) {
  EXPECT_FALSE(TW_MonthsBack(At(1, 3, 1), 12).has_value());
  EXPECT_TRUE(TW_MonthsBack(At(2, 3, 1), 12).has_value());
  EXPECT_FALSE(TW_MoreRecentThreshold(10, At(2024, 1, 1)).has_value());
  EXPECT_FALSE(TW_MoreRecentThreshold(-1, At(2024, 1, 1)).has_value());
}

TEST(ThumbFilterAdvanced, AbsurdStoredValuesHideHarmlessly) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct {
    int DateFilterType, Step;
    TDateTime Start, End;
  } const cases[] = {
      {2, 0, At(2000, 1, 1), At(2100, 1, 1)},  // no such date test
      {255, 0, At(2000, 1, 1), At(2100, 1, 1)},
      {1, 10, 0, 0},  // no such step
      {1, 255, 0, 0},
      {0, 0, nan, At(2100, 1, 1)},  // unreadable range ends
      {0, 0, At(2000, 1, 1), nan},
      {0, 0, At(2100, 1, 1), At(2000, 1, 1)},  // an empty range
  };
  // Each stored value must hide an item dated a day before the clock rather than pass it or throw.
  for (const auto& c : cases) {
    TTW_SearchCompareFilter filter;
    filter.Type = 6;
    filter.EnableDates = true;
    filter.DateFilterType = std::uint8_t(c.DateFilterType);
    filter.DateMoreRecent_Type = std::uint8_t(c.Step);
    filter.DateStart = c.Start;
    filter.DateEnd = c.End;
    const std::uint8_t mode = 0;
    const TW_ThumbFilter f(filter, mode, {}, [] { return At(2024, 3, 31); });
    EXPECT_FALSE(f.Passes(*DatedItem(".jpg", false, tw::kNoDate, At(2024, 3, 30))))
        << c.DateFilterType << " " << c.Step;
  }
  // A clock gone wild never throws.
  TTW_SearchCompareFilter filter;
  filter.Type = 6;
  filter.EnableDates = true;
  filter.DateFilterType = 1;
  const std::uint8_t mode = 0;
  // With a clock that returns NaN, the result of Passes is not checked; only the absence of an
  // exception is.
  const TW_ThumbFilter f(filter, mode, {}, [nan] { return nan; });
  EXPECT_NO_THROW(f.Passes(*DatedItem(".jpg", false, tw::kNoDate, At(2024, 3, 30))));
}

// Loading is deferred when the size is above 5,000,000 bytes, so exactly 5,000,000 does not defer
// and 5,000,001 does. The extension must also not be ".jpg", ".jpeg" or ".jpe" in any case; an
// empty extension counts as not a JPEG. The gibibyte sizes check that sizes are not cut to 32
// bits.
TEST(LoaderDeferral, LargeFilesThatAreNoJpegsWaitForTheEnd) {
  struct {
    const char* Ext;
    qint64 Size;
    bool Defers;
  } const cases[] = {
      {".tif", 6'000'000, true},
      {".TIF", 6'000'000, true},
      {".jpg", 6'000'000, false},
      {".JPEG", 60'000'000, false},
      {".jpe", 6'000'000, false},
      {".tif", 5'000'000, false},
      {".tif", 5'000'001, true},
      {".mov", 3LL << 30, true},  // 3 GiB: past 32 bits, still large
      {".mov", 5LL << 30, true},
      {"", 6'000'000, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TW_DefersLoading(QString::fromLatin1(c.Ext), c.Size), c.Defers)
        << c.Ext << " " << c.Size;
    auto item = Item(c.Ext);
    item->FileSize = c.Size;
    // The overload taking a thumbnail, which reads Extension and FileSize, must agree with the one
    // taking an extension and a size in every case.
    EXPECT_EQ(TW_DefersLoading(*item), c.Defers) << c.Ext << " " << c.Size;
  }
}

}  // namespace
