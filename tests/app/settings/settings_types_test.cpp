// The settings value types: the filter's registry format and extension slots, the layout's
// event and restore rule, custom-format extensions.
#include "app/settings/settings_types.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "app/settings/registry.h"

namespace {

using tw::RegistryRoot;

// The expected list fixes both the order of the rows and the name of each row's type, so moving a
// row or changing its type breaks this test as well as the stored format. Every row must also pass
// TW_DescriptorIsConsistent.
TEST(FilterRegistry, TheTableListsTheSevenValuesInOrderWithTheirTypes) {
  const QStringList expected = {
      "SearchCompareFilter_Type integer",
      "SearchCompareFilter_Manual_EnableFormats Boolean",
      "SearchCompareFilter_Manual_EnableDates Boolean",
      "SearchCompareFilter_Manual_DateFilterType integer",
      "SearchCompareFilter_Manual_DateMoreRecent_Type integer",
      "SearchCompareFilter_Manual_DateStart float",
      "SearchCompareFilter_Manual_DateEnd float",
  };
  QStringList actual;
  for (const auto& row : TTW_SearchCompareFilter::RegistryTable()) {
    // The row name goes into the failure message, so an inconsistent row is identified by its
    // name.
    EXPECT_TRUE(TW_DescriptorIsConsistent(row)) << QString::fromUtf16(row.Name).toStdString();
    actual.append(QString::fromUtf16(row.Name) + " " + TW_ValueTypeName(row.Type));
  }
  EXPECT_EQ(actual, expected);
}

// The two range dates are taken from the clock during construction, so they are checked between
// two clock reads made around it. The format list starts empty, and GetFormat on an empty list
// throws std::out_of_range.
TEST(FilterRegistry, AFreshFilterIsDatedNowAndEmpty) {
  const TDateTime before = tw::FromQDateTime(QDateTime::currentDateTime());
  const TTW_SearchCompareFilter f;
  const TDateTime after = tw::FromQDateTime(QDateTime::currentDateTime());
  EXPECT_GE(f.DateStart, before);
  EXPECT_LE(f.DateStart, after);
  EXPECT_EQ(f.DateStart, f.DateEnd);
  EXPECT_EQ(f.FormatCount(), 0);
  EXPECT_EQ(f.Type, 0);
  EXPECT_THROW(f.GetFormat(0), std::out_of_range);
}

TEST(FilterRegistry, SaveThenLoadGivesEveryFieldBack) {
  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  TTW_SearchCompareFilter saved;
  saved.Type = 6;
  saved.EnableFormats = true;
  saved.EnableDates = true;
  saved.DateFilterType = 1;
  saved.DateMoreRecent_Type = 9;
  saved.DateStart = 40000.25;
  saved.DateEnd = 40001.75;
  for (const char* ext : {"jpg", "CR2", "mov"}) saved.AddFormat(ext);
  // Only the table's values are written under the given key, in table order, which the name
  // comparison below checks. The extensions go to separate slot keys numbered from zero in list
  // order, so the third one added, "mov", lands in Format2.
  saved.SaveToRegistry(reg, "TTW_Observer", "");
  QStringList names;
  reg.RegGetValueNames(RegistryRoot::CurrentUser, "TTW_Observer", names);
  QStringList tableNames;
  for (const auto& row : TTW_SearchCompareFilter::RegistryTable()) tableNames.append(QString::fromUtf16(row.Name));
  EXPECT_EQ(names, tableNames);
  TTW_SearchCompareFilter loaded;
  loaded.LoadFromRegistry(reg, "TTW_Observer", "");
  EXPECT_EQ(loaded, saved);
  EXPECT_EQ(reg.RegReadString("Advanced Filter File Formats\\Format2", "Format Extension", ""), "mov");
}

// A save removes slots past the current list. Saving ten extensions and then three leaves slots 0
// to 2 only; no stale slot from the first save survives.
TEST(FilterRegistry, SlotsFollowTheListAndGapsAndEmptyExtensionsAreSkipped) {
  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  TTW_SearchCompareFilter f;
  for (int i = 0; i < 10; ++i) f.AddFormat(QString("e%1").arg(i));
  f.SaveToRegistry(reg, "TTW_Observer", "");
  f.ClearFormats();
  for (const char* ext : {"a", "b", "c"}) f.AddFormat(ext);
  f.SaveToRegistry(reg, "TTW_Observer", "");
  for (int n = 0; n < kTW_FilterFormatSlots; ++n)
    EXPECT_EQ(reg.RegKeyExists(TW_FilterFormatSlotKey(n)), n < 3) << n;

  // The slots are written by hand: slot 1 holds an empty extension, slots 2 to 4 are missing, and
  // slot 67 is set. Only "jpg" and "nef" come back. Empty extensions and gaps are skipped rather
  // than ending the read, and slot 67 is not loaded.
  reg.RegDeleteKey(kTW_FilterFormatsKey);
  reg.RegWriteString(TW_FilterFormatSlotKey(0), "Format Extension", "jpg");
  reg.RegWriteString(TW_FilterFormatSlotKey(1), "Format Extension", "");
  reg.RegWriteString(TW_FilterFormatSlotKey(5), "Format Extension", "nef");
  reg.RegWriteString(TW_FilterFormatSlotKey(67), "Format Extension", "beyond");
  TTW_SearchCompareFilter loaded;
  // "stale" is gone after the load, so LoadFromRegistry replaces the list rather than appending to
  // it.
  loaded.AddFormat("stale");
  loaded.LoadFromRegistry(reg, "TTW_Observer", "");
  ASSERT_EQ(loaded.FormatCount(), 2);
  EXPECT_EQ(loaded.GetFormat(0), "jpg");
  EXPECT_EQ(loaded.GetFormat(1), "nef");
}

// Each row stores one integer in a fresh store. Only the low byte of the stored value is kept. 262
// becomes Type 6 (262 − 256), 256 becomes DateFilterType 0, and 265 becomes step 9. A low byte
// with no list entry keeps the preset value: 7 for the type, −1 (whose low byte is 255), 2 for the
// date test, and 10 for the step.
TEST(FilterRegistry, CodesKeepTheirLowByteAndCodesOutsideTheirRangeKeepTheCurrentValue) {
  struct Row {
    const char* name;
    int stored;
    int expectedType, expectedDateFilter, expectedMoreRecent;
  };
  const Row rows[] = {
      {"SearchCompareFilter_Type", 262, 6, 1, 2},  // 262 = 256 + 6
      {"SearchCompareFilter_Type", 7, 3, 1, 2},    // no list entry 7: kept
      {"SearchCompareFilter_Type", -1, 3, 1, 2},
      {"SearchCompareFilter_Manual_DateFilterType", 256, 3, 0, 2},
      {"SearchCompareFilter_Manual_DateFilterType", 2, 3, 1, 2},
      {"SearchCompareFilter_Manual_DateMoreRecent_Type", 265, 3, 1, 9},
      {"SearchCompareFilter_Manual_DateMoreRecent_Type", 10, 3, 1, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.stored));
    tw::RegistryStore store(":memory:");
    TW_Registry reg(store);
    // Only the named value exists in the store. The other two fields must keep their presets,
    // which the row's other two expectations check.
    reg.RegWriteInteger("K", r.name, r.stored);
    TTW_SearchCompareFilter f;
    f.Type = 3;
    f.DateFilterType = 1;
    f.DateMoreRecent_Type = 2;
    f.LoadFromRegistry(reg, "K", "");
    EXPECT_EQ(f.Type, r.expectedType);
    EXPECT_EQ(f.DateFilterType, r.expectedDateFilter);
    EXPECT_EQ(f.DateMoreRecent_Type, r.expectedMoreRecent);
  }
}

// EnableDates holds a string instead of a Boolean. The load still reads Type, DateEnd and the
// format slot before it throws TW_RegistryError, so a caller that catches the error holds a partly
// loaded filter with EnableDates still false.
TEST(FilterRegistry, AWrongTypeIsRaisedAfterTheOtherValuesAndTheListAreLoaded) {
  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  reg.RegWriteInteger("K", "SearchCompareFilter_Type", 5);
  reg.RegWriteString("K", "SearchCompareFilter_Manual_EnableDates", "yes");
  reg.RegWriteFloat("K", "SearchCompareFilter_Manual_DateEnd", 41000.5);
  reg.RegWriteString(TW_FilterFormatSlotKey(0), "Format Extension", "tif");
  TTW_SearchCompareFilter f;
  try {
    f.LoadFromRegistry(reg, "K", "");
    ADD_FAILURE() << "no error";
  } catch (const TW_RegistryError& e) {
    EXPECT_EQ(e.message(), "Invalid data type for 'SearchCompareFilter_Manual_EnableDates'");
  }
  EXPECT_EQ(f.Type, 5);
  EXPECT_FALSE(f.EnableDates);
  EXPECT_EQ(f.DateEnd, 41000.5);
  EXPECT_EQ(f.FormatCount(), 1);
}

// The callback runs once inside the constructor, with the new layout as sender. It then runs on
// every SetEquivFrameAlign call, even when the value is unchanged: the count is 2 after setting
// Left again and 3 after setting Bottom.
TEST(FormLayout, AlignmentEventFiresInTheConstructorAndForAnUnchangedValue) {
  int fired = 0;
  TTW_FormLayout* sender = nullptr;
  TTW_FormLayout layout([&](TTW_FormLayout* s) {
    ++fired;
    sender = s;
  });
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(sender, &layout);
  EXPECT_EQ(layout.EquivFrame_Align, kTW_AlignLeft);
  EXPECT_EQ(layout.L, -1);
  EXPECT_EQ(layout.SH, -1);
  EXPECT_EQ(layout.EquivFrame_W, 200);
  EXPECT_EQ(layout.EquivFrame_H, 200);
  EXPECT_EQ(layout.EquivFrame_MAXW, 0);
  layout.SetEquivFrameAlign(kTW_AlignLeft);
  EXPECT_EQ(fired, 2);
  layout.SetEquivFrameAlign(kTW_AlignBottom);
  EXPECT_EQ(fired, 3);
  EXPECT_EQ(layout.EquivFrame_Align, kTW_AlignBottom);
  EXPECT_FALSE(TW_IsValidAlign(6));
  EXPECT_TRUE(TW_IsValidAlign(5));
}

// TW_RecordLayout copies the rectangle's left edge and height and the screen's width. The rows
// show when a layout is restored. SW and SH must both be positive. The screen must be no narrower
// than SW: 1920 passes and 1600 fails. The screen must be no shorter than H, not SH: 1080 passes
// but 899 fails.
TEST(FormLayout, RestoreRuleComparesScreenWidthWithSWAndScreenHeightWithTheWindowHeight) {
  TTW_FormLayout saved;
  TW_RecordLayout(saved, QRect(10, 20, 1000, 900), QSize(1920, 1200));
  EXPECT_EQ(saved.L, 10);
  EXPECT_EQ(saved.H, 900);
  EXPECT_EQ(saved.SW, 1920);
  struct Row {
    int sw, sh, h;
    QSize screen;
    bool restore;
  };
  const Row rows[] = {
      {1920, 1200, 900, {1920, 1080}, true},   // shorter screen, but taller than the window
      {1920, 1200, 900, {1600, 1200}, false},  // narrower than when saved
      {1920, 1200, 900, {1920, 899}, false},   // shorter than the window
      {1920, 1200, 900, {2560, 1440}, true},
      {0, 1200, 900, {2560, 1440}, false},     // screen size never recorded
      {1920, 0, 900, {2560, 1440}, false},
      {-1, -1, -1, {2560, 1440}, false},       // never saved
  };
  for (const Row& r : rows) {
    TTW_FormLayout l;
    l.SW = r.sw;
    l.SH = r.sh;
    l.H = r.h;
    EXPECT_EQ(TW_ShouldRestoreLayout(l, r.screen), r.restore)
        << r.sw << "x" << r.sh << " h" << r.h << " on " << r.screen.width() << "x" << r.screen.height();
  }
}

// Any number of leading dots collapses to one dot. An empty extension gives "." on its own.
TEST(CustomFormats, ExtensionsAreNormalisedToOneLeadingDot) {
  EXPECT_EQ(TW_NormalizedExtension("jpg"), ".jpg");
  EXPECT_EQ(TW_NormalizedExtension(".jpg"), ".jpg");
  EXPECT_EQ(TW_NormalizedExtension("..dng"), ".dng");
  EXPECT_EQ(TW_NormalizedExtension(""), ".");
}

}  // namespace
