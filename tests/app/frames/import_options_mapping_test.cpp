// What the import options frame's combos stand for, the pick mode a folder format gives and which
// sub-panels are shown in which order: the tables the frame is built on, checked without widgets.
#include "app/frames/import_options_mapping.h"

#include <gtest/gtest.h>

namespace {

TEST(ImportOptionsMapping, ComboItemsAreTheKnownTextsInOrder) {
  EXPECT_EQ(FolderRenameItems(), (QStringList{"Date | Subject", "Subject | Date", "Subject"}));
  EXPECT_EQ(FileRenameItems(), (QStringList{"Time | Description", "Description | Time",
                                            "Description | Serial", "No Rename"}));
  EXPECT_EQ(CapitalizationItems(),
            (QStringList{"As in Original", "Capitalize All", "Capitalize Name", "Capitalize Extension",
                         "Uncapitalize All", "Uncapitalize Name", "Uncapitalize Extension"}));
  // Item i here is shown for pattern i of the folder date test below: "yyyy | mm" (item 1) stands
  // for "YYYY?MM".
  EXPECT_EQ(FolderDateStyleItems(), (QStringList{"yyyy", "yyyy | mm", "yyyy | mm | dd", "yy",
                                                 "yy | mm", "yy | mm | dd"}));
  // The first item ends in a blank and the third lacks the blank before "dd".
  EXPECT_EQ(FileDateTimeStyleItems(),
            (QStringList{"yyyy | mm | dd | hh | mn | ss | ms ", "yyyy | mm | dd | hh | mn | ss",
                         "yyyy | mm |dd | hh | mn", "yy | mm | dd | hh | mn | ss | ms",
                         "yy | mm | dd | hh | mn | ss", "yy | mm | dd | hh | mn", "hh | mn | ss | ms",
                         "hh | mn | ss", "hh | mn"}));
}

// Rename items do not equal their codes: each case pairs a combo index with its stored code, and
// the item-to-code and code-to-item lookups must round-trip it.
TEST(ImportOptionsMapping, ItemsAndCodesConvertBothWays) {
  struct Case {
    int Item;
    int Code;
  };
  // The folder list swaps its first two: item 0 "Date | Subject" is code 1, item 1 "Subject |
  // Date" is code 0, "Subject" stays 2.
  for (const Case c : {Case{0, 1}, Case{1, 0}, Case{2, 2}}) {
    EXPECT_EQ(FolderRenameOptionOfItem(c.Item), c.Code) << c.Item;
    EXPECT_EQ(ItemOfFolderRenameOption(c.Code), c.Item) << c.Code;
  }
  // The file list swaps both pairs: item 2 "Description | Serial" is code 3 and item 3 "No Rename"
  // is code 2.
  for (const Case c : {Case{0, 1}, Case{1, 0}, Case{2, 3}, Case{3, 2}}) {
    EXPECT_EQ(FileRenameOptionOfItem(c.Item), c.Code) << c.Item;
    EXPECT_EQ(ItemOfFileRenameOption(c.Code), c.Item) << c.Code;
  }
  // Capitalization is the identity over its seven items.
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(CapitalizeOptionOfItem(i), i);
    EXPECT_EQ(ItemOfCapitalizeOption(i), i);
  }
  // No selection gives no value; a code no item stands for has no item.
  for (int none : {-1, 3, 99}) EXPECT_FALSE(FolderRenameOptionOfItem(none).has_value()) << none;
  // 4 is one past the last file item, so it has no code.
  EXPECT_FALSE(FileRenameOptionOfItem(-1).has_value());
  EXPECT_FALSE(FileRenameOptionOfItem(4).has_value());
  EXPECT_FALSE(CapitalizeOptionOfItem(7).has_value());
  // Reverse lookups answer -1 instead of an empty optional when no item stands for the code.
  EXPECT_EQ(ItemOfFolderRenameOption(3), -1);
  EXPECT_EQ(ItemOfFileRenameOption(200), -1);
  EXPECT_EQ(ItemOfCapitalizeOption(7), -1);
}

// Stored patterns are upper case with '?' where the combo shows " | ". Lookup is exact, so "yyyy"
// or "YYYY-MM" find no item.
TEST(ImportOptionsMapping, DateStylesConvertBothWaysAndUnknownPatternsHaveNoItem) {
  const QStringList folderPatterns{"YYYY", "YYYY?MM", "YYYY?MM?DD", "YY", "YY?MM", "YY?MM?DD"};
  for (int i = 0; i < folderPatterns.size(); ++i) {
    EXPECT_EQ(FolderDateFormatOfItem(i), folderPatterns[i]);
    EXPECT_EQ(ItemOfFolderDateFormat(folderPatterns[i]), i);
  }
  EXPECT_FALSE(FolderDateFormatOfItem(-1).has_value());
  EXPECT_FALSE(FolderDateFormatOfItem(6).has_value());
  for (const QString& unknown : {QString("yyyy"), QString("YYYY-MM"), QString(), QString("MM?DD")})
    EXPECT_EQ(ItemOfFolderDateFormat(unknown), -1) << unknown.toStdString();

  // Nine items: three date depths (YYYY, YY, none) times three time depths (to milliseconds,
  // seconds, minutes). For example, item 4 is {"YY?MM?DD", "HH?NN?SS"}, and items 6 to 8 carry
  // only a time.
  const QList<TW_FileDateTimeFormats> fileFormats{
      {"YYYY?MM?DD", "HH?NN?SS?ZZZ"}, {"YYYY?MM?DD", "HH?NN?SS"}, {"YYYY?MM?DD", "HH?NN"},
      {"YY?MM?DD", "HH?NN?SS?ZZZ"},   {"YY?MM?DD", "HH?NN?SS"},   {"YY?MM?DD", "HH?NN"},
      {"", "HH?NN?SS?ZZZ"},           {"", "HH?NN?SS"},           {"", "HH?NN"}};
  for (int i = 0; i < fileFormats.size(); ++i) {
    EXPECT_EQ(FileDateTimeFormatsOfItem(i), fileFormats[i]) << i;
    // The reverse lookup takes the two patterns separately.
    EXPECT_EQ(ItemOfFileDateTimeFormats(fileFormats[i].DateFormat, fileFormats[i].TimeFormat), i);
  }
  // Both patterns must match.
  EXPECT_EQ(ItemOfFileDateTimeFormats("YYYY?MM", "HH?NN"), -1);
  EXPECT_EQ(ItemOfFileDateTimeFormats("YY?MM?DD", "HH"), -1);
  EXPECT_FALSE(FileDateTimeFormatsOfItem(9).has_value());
}

// Codes 0 and 1 order date and subject differently but give the same mode. Code 2 (subject only)
// gives 0 whatever the format. With the EXIF source each mode is the one without it plus 7: year
// 4→11, month 7→14, day 8→15.
TEST(ImportOptionsMapping, PickModeFollowsTheFolderDateDepthAndTheDateSource) {
  struct Case {
    std::uint8_t RenameOptions;
    const char* DateFormat;
    bool UseExif;
    std::uint8_t Expected;
  };
  // No case expects 9 from a recognised format, so a case that keeps the current mode cannot pass
  // by chance.
  constexpr std::uint8_t kCurrent = 9;
  const Case cases[] = {
      {2, "YYYY?MM?DD", true, 0},  {2, "nonsense", false, 0},      // folders by subject only
      {1, "YYYY", true, 11},       {1, "YYYY", false, 4},          // by year
      {0, "YY", true, 11},         {0, "YY", false, 4},
      {1, "YYYY?MM", true, 14},    {0, "YY?MM", false, 7},         // by month
      {1, "YYYY?MM?DD", true, 15}, {1, "YY?MM?DD", false, 8},      // by day
      {0, "YY?MM?DD", true, 15},   {0, "YYYY?MM?DD", false, 8},
      {1, "MM?DD", true, kCurrent}, {0, "", false, kCurrent},      // other formats keep it
      {3, "YYYY", true, kCurrent},                                  // so does an unknown naming
  };
  for (const Case& c : cases)
    EXPECT_EQ(PickModeForFolderFormat(c.RenameOptions, c.DateFormat, c.UseExif, kCurrent), c.Expected)
        << int(c.RenameOptions) << " " << c.DateFormat << " " << c.UseExif;
}

// Each case's outcome depends on the folder and file rename codes, not combo items, together with
// the two tree and type flags.
TEST(ImportOptionsMapping, SubPanelsAreShownOrderedAndEnabledByTheFormats) {
  using P = TW_SubPanel;
  const std::array<P, 3> subjectFirst{P::Subject, P::Separator, P::Date};
  const std::array<P, 3> dateFirst{P::Date, P::Separator, P::Subject};
  struct Case {
    std::uint8_t Folder, File;
    bool DivideTree, TypeFolder;
    bool TreeVisible, FolderDate;
    std::array<P, 3> FolderOrder;
    bool FolderSepEnabled;
    bool FileSubject, FileSep, FileDate;
    std::array<P, 3> FileOrder;
    bool Serial, TypeCapEnabled;
  };
  // In every row FolderSepEnabled is the negation of DivideTree and TypeCapEnabled equals
  // TypeFolder. File code 3 shows the serial and hides the date. File code 2 hides subject,
  // separator, date and serial, and its order falls back to subject first.
  const Case cases[] = {
      // "Date | Subject" / "Time | Description"
      {1, 1, true, true, true, true, dateFirst, false, true, true, true, dateFirst, false, true},
      // "Subject | Date" / "Description | Time", tree off: the separator is enabled
      {0, 0, false, false, true, true, subjectFirst, true, true, true, true, subjectFirst, false, false},
      // "Subject": no cascade, no date; the separator follows the tree setting only
      {2, 3, false, true, false, false, subjectFirst, true, true, true, false, subjectFirst, true, true},
      {2, 3, true, true, false, false, subjectFirst, false, true, true, false, subjectFirst, true, true},
      // "No Rename" hides every file sub-panel
      {1, 2, true, false, true, true, dateFirst, false, false, false, false, subjectFirst, false, false},
  };
  for (const Case& c : cases) {
    const TW_OptionsArrangement a = ArrangeImportOptions(c.Folder, c.File, c.DivideTree, c.TypeFolder);
    // The trace names the codes and tree flag so a failing field shows which row it came from.
    SCOPED_TRACE(testing::Message() << int(c.Folder) << "/" << int(c.File) << " tree " << c.DivideTree);
    EXPECT_EQ(a.FoldersTreeVisible, c.TreeVisible);
    EXPECT_EQ(a.FolderDateVisible, c.FolderDate);
    // The whole three-element order is compared, so the separator must sit in the middle as well.
    EXPECT_EQ(a.FolderOrder, c.FolderOrder);
    EXPECT_EQ(a.FolderSeparatorEnabled, c.FolderSepEnabled);
    EXPECT_EQ(a.FileSubjectVisible, c.FileSubject);
    EXPECT_EQ(a.FileSeparatorVisible, c.FileSep);
    EXPECT_EQ(a.FileDateVisible, c.FileDate);
    EXPECT_EQ(a.FileOrder, c.FileOrder);
    EXPECT_EQ(a.FileSerialVisible, c.Serial);
    EXPECT_EQ(a.TypeFolderCapitalizedEnabled, c.TypeCapEnabled);
  }
}

}  // namespace
