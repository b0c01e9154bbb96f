// The tables behind the view controls: sort items and their orders, caption items and their
// flags, the filter list and the recency labels, read the way both the handlers and the
// settings mirroring read them.
#include "app/helpers/view_control_tables.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Walks all twelve sort rows and checks three things for each: its text, the order code stored at
// its index, and the lookup from that code back to the same index. The rows alternate between
// ascending (-->) and descending (<--) for each key, so even indexes are the ascending ones.
TEST(ViewControlTables, EverySortItemStoresItsOrderAndComesBackFromIt) {
  const struct {
    int Index;
    const char* Text;
    TLG_Browser_SortType Code;
  } cases[] = {
      {0, "Sort: Name -->", stNameNaturalA},       {1, "Sort: Name <--", stNameNaturalD},
      {2, "Sort: Date -->", stDateA},              {3, "Sort: Date <--", stDateD},
      {4, "Sort: EXIF Date -->", stEXIFDateA},     {5, "Sort: EXIF Date <--", stEXIFDateD},
      {6, "Sort: Size -->", stSizeA},              {7, "Sort: Size <--", stSizeD},
      {8, "Sort: Folder -->", stFolderNaturalA},   {9, "Sort: Folder <--", stFolderNaturalD},
      {10, "Sort: File Type -->", stFileTypeA},    {11, "Sort: File Type <--", stFileTypeD},
  };
  const auto rows = TW_SortComboRows();
  // Asserted rather than expected because the loop indexes rows up to 11, and a shorter table
  // would be read past its end.
  ASSERT_EQ(rows.size(), 12u);
  for (const auto& c : cases) {
    EXPECT_EQ(QString::fromUtf16(rows[std::size_t(c.Index)].Text), QString::fromLatin1(c.Text));
    // The streamed index names the failing row in the test output.
    EXPECT_EQ(TW_SortCodeOfIndex(c.Index), c.Code) << c.Index;
    EXPECT_EQ(TW_SortComboIndexOf(c.Code), c.Index) << c.Index;
  }
}

// stNameA, stNameD, stFolderA and stFolderD have no row, since the rows hold the natural variants,
// and neither do the values 16 and 255 cast to the enum; each looks up as -1. Indexes outside
// 0..11 give an empty optional.
TEST(ViewControlTables, OrdersWithoutAnItemAndIndexesWithoutAnOrder) {
  for (int code : {int(stNameA), int(stNameD), int(stFolderA), int(stFolderD), 16, 255})
    EXPECT_EQ(TW_SortComboIndexOf(TLG_Browser_SortType(code)), -1) << code;
  for (int index : {-1, 12, 100}) EXPECT_FALSE(TW_SortCodeOfIndex(index).has_value()) << index;
}

// Caption rows are in display order, but each one toggles its own bit, not bit 1 << index. For
// example, row 2 "Exif Date" sets 16 while row 3 "Size" sets 4. Combo texts carry a leading blank
// that menu texts lack.
TEST(ViewControlTables, CaptionItemsMapToTheirFlagsNotToTheirPositions) {
  const struct {
    int Index;
    const char* Combo;
    const char* Menu;
    int Bit;
  } cases[] = {
      {0, " Name", "Name", 1},         {1, " Date", "Date", 2},     {2, " Exif Date", "Exif Date", 16},
      {3, " Size", "Size", 4},         {4, " Title", "Title", 64},  {5, " Author", "Author", 32},
      {6, " Comment", "Comment", 128},
  };
  const auto rows = TW_CaptionControlRows();
  ASSERT_EQ(rows.size(), 7u);
  for (const auto& c : cases) {
    const auto& row = rows[std::size_t(c.Index)];
    EXPECT_EQ(QString::fromUtf16(row.ComboText), QString::fromLatin1(c.Combo));
    EXPECT_EQ(QString::fromUtf16(row.MenuText), QString::fromLatin1(c.Menu));
    // Starting from empty settings, switching one row on must give exactly that row's bit and
    // nothing else.
    const auto on = TW_CaptionsWithItem({}, c.Index, true);
    EXPECT_EQ(on.toByte(), c.Bit) << c.Index;
    EXPECT_TRUE(TW_CaptionChecked(on, c.Index));
    // Clearing one row from 0xFF leaves every other bit set. For row 4 (Title, 64) that is 0xFF &
    // ~64 = 0xBF.
    EXPECT_EQ(TW_CaptionsWithItem(TLG_Thumb_CaptionsSettings::fromByte(0xFF), c.Index, false).toByte(),
              0xFF & ~c.Bit);
  }
}

TEST(ViewControlTables, CaptionChecksRoundTripAndThePictureSizeLineKeepsItsValue) {
  // All 128 masks of seven checks, with check i for row i, each run once without and once with the
  // picture-size bit 8 (cap_ShowDimensions). That bit is the only byte bit no row uses.
  for (int checks = 0; checks < 128; ++checks) {
    for (std::uint8_t dimensions : {std::uint8_t(0), std::uint8_t(8)}) {
      const auto caps = TW_CaptionsFromChecks(TLG_Thumb_CaptionsSettings::fromByte(dimensions),
                                              std::uint8_t(checks));
      EXPECT_EQ(caps.contains(cap_ShowDimensions), dimensions != 0);
      // Rebuilds the mask by asking each row whether it is checked; getting the input back proves
      // the row-to-bit mapping is the same in both directions.
      int back = 0;
      for (int i = 0; i < 7; ++i)
        if (TW_CaptionChecked(caps, i)) back |= 1 << i;
      EXPECT_EQ(back, checks);
      const auto fromFull =
          TW_CaptionsFromChecks(TLG_Thumb_CaptionsSettings::fromByte(0xFF), std::uint8_t(checks));
      // Starting from 0xFF, every row bit comes from the checks and only bit 8 survives. For
      // example, checks = 1 (Name) gives 1 from an empty start and 1 | 8 = 9 from a full one.
      EXPECT_EQ(fromFull.toByte(), caps.toByte() | 8);
    }
  }
  // Indexes outside 0..6 are never reported checked, even with every bit set, and switching on row
  // 7 changes nothing.
  EXPECT_FALSE(TW_CaptionChecked(TLG_Thumb_CaptionsSettings::fromByte(0xFF), 7));
  EXPECT_FALSE(TW_CaptionChecked(TLG_Thumb_CaptionsSettings::fromByte(0xFF), -1));
  EXPECT_EQ(TW_CaptionsWithItem({}, 7, true).toByte(), 0);
}

TEST(ViewControlTables, FilterTextsAndRecencyLabels) {
  QStringList filters;
  // The filter texts are read in table order, so the comparison below also checks their positions.
  for (const char16_t* t : TW_FilterComboTexts()) filters << QString::fromUtf16(t);
  EXPECT_EQ(filters, (QStringList{"None Selected", "Std Formats", "Custom Formats", "RAW",
                                  "Non RAW", "Movies", "Advanced Filter"}));
  // kTW_FilterAdvanced must index the last entry.
  EXPECT_EQ(filters[kTW_FilterAdvanced], "Advanced Filter");
  const char* labels[] = {"1 year", "6 months", "3 months", "2 months", "1 month",
                          "3 weeks", "2 weeks", "1 week", "3 days", "1 day"};
  // Positions 1..10 run from the longest span to the shortest; positions 0, 11 and negatives have
  // no label.
  for (int pos = 1; pos <= 10; ++pos)
    EXPECT_EQ(TW_RecencyLabelOfPosition(pos), QString::fromLatin1(labels[pos - 1])) << pos;
  for (int pos : {0, 11, -5}) EXPECT_FALSE(TW_RecencyLabelOfPosition(pos).has_value()) << pos;
}

}  // namespace
