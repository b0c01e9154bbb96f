// What the import is about to do, in words: anything to import, the counts, the naming
// explanations and the confirmation lines.
#include "app/import/import_texts.h"

#include <gtest/gtest.h>

#include "import_planning_fixture.h"

namespace {

// With check boxes shown, a checked item counts even when it is hidden. Without boxes, only
// visible items count. So "no boxes, only a hidden (checked) item" expects false, because its one
// item is hidden.
TEST(ImportTexts, HasFilesToImportFollowsTheCheckBoxes) {
  struct Case {
    const char* name;
    bool checkBoxes;
    // Each true flag adds one item dated 2020-01-01 with no EXIF date. The item's visibility and
    // check state are the ones the flag's name gives, passed as the last two arguments of Add.
    bool visibleUnchecked, hiddenChecked, visibleChecked;
    bool expected;
  };
  const Case cases[] = {
      {"boxes, nothing checked, items visible", true, true, false, false, false},
      {"boxes, only a hidden item checked", true, false, true, false, true},
      {"boxes, a visible item checked", true, false, false, true, true},
      {"no boxes, an item visible", false, true, false, false, true},
      {"no boxes, only a hidden (checked) item", false, false, true, false, false},
      {"empty grid", true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a fresh fixture, so items added for earlier rows never reach this row's count.
    ImportPlanningFixture f;
    f.observer.ShowCheckBoxes = c.checkBoxes;
    if (c.visibleUnchecked) f.Add(Day(2020, 1, 1), tw::kNoDate, true, false);
    if (c.hiddenChecked) f.Add(Day(2020, 1, 1), tw::kNoDate, false, true);
    if (c.visibleChecked) f.Add(Day(2020, 1, 1), tw::kNoDate, true, true);
    EXPECT_EQ(HasFilesToImport(f.observer, f.items), c.expected);
  }
}

// Pick code 1 goes with check boxes and 2 goes without. After the flag flips, the manager's
// PickCode changes with ImportPickMode, so the manager reads the observer's current setting.
TEST(ImportTexts, PickCodeIsCheckedWithBoxesElseAll) {
  ImportPlanningFixture f;
  f.observer.ShowCheckBoxes = true;
  EXPECT_EQ(ImportPickMode(f.observer), 1);
  EXPECT_EQ(f.manager.PickCode(), 1);
  f.observer.ShowCheckBoxes = false;
  EXPECT_EQ(ImportPickMode(f.observer), 2);
  EXPECT_EQ(f.manager.PickCode(), 2);
}

TEST(ImportTexts, FolderExplanationByStyleAndDepth) {
  const QString none;
  const QString subjectYear = "Folders will be Divided by Subject and Year in this format:";
  const QString subjectMonth =
      "Folders will be Divided by Subject and Year/Month  in this format:";
  const QString subjectDay =
      "Folders will be Divided by Subject and Year/Month/Day in this format:";
  const QString yearSubject = "Folders will be Divided by Year and Subject in this format:";
  const QString monthSubject = "Folders will be Divided by Year/Month and Subject in this format:";
  const QString daySubject =
      "Folders will be Divided by Year/Month/Day and Subject in this format:";
  const QString single = "Only one Folder will be with the Subject Name:";
  // The expected rows give the depth of each mode: 4 and 11 explain by year, 7 and 14 by
  // year/month, 8 and 15 by year/month/day. Mode 0 gives no folder explanation for the two date
  // styles.
  const int modes[] = {0, 4, 7, 8, 11, 14, 15};
  // Rows follow the options 0, 1, 2 and 9: subject first, date first, and subject only, which has
  // one sentence at every depth. Option 9 gives an empty text at any mode.
  const QString expected[4][7] = {
      {none, subjectYear, subjectMonth, subjectDay, subjectYear, subjectMonth, subjectDay},
      {none, yearSubject, monthSubject, daySubject, yearSubject, monthSubject, daySubject},
      {single, single, single, single, single, single, single},
      {none, none, none, none, none, none, none},
  };
  const int options[] = {0, 1, 2, 9};
  for (int o = 0; o < 4; ++o)
    for (int m = 0; m < 7; ++m) {
      // The trace names both values, so a failing cell of the 4 by 7 grid can be found.
      SCOPED_TRACE(testing::Message() << "RenameOptions " << options[o] << " mode " << modes[m]);
      EXPECT_EQ(FolderNamingExplanation(std::uint8_t(options[o]), std::uint8_t(modes[m])),
                expected[o][m]);
    }
}

// Options 0 to 3 each have a fixed sentence. Option 9 has none and gives an empty string.
TEST(ImportTexts, FileExplanationByStyle) {
  const std::pair<int, QString> cases[] = {
      {0, "Files will be Renamed by Description and Author and Date-Time:"},
      {1, "Files will be Renamed by Date-Time, Description and Author:"},
      {2, "Files will NOT be Renamed"},
      {3, "Files will be Renamed by Description and Author and Serial Number:"},
      {9, ""},
  };
  for (const auto& [option, text] : cases)
    EXPECT_EQ(FileNamingExplanation(std::uint8_t(option)), text) << option;
}

// Folder style "Subject | Date" by month, file style "Description | Time", 12 of 40 items
// checked across three months.
void SetUpTheExample(ImportPlanningFixture& f) {
  f.observer.ShowCheckBoxes = true;
  f.observer.SetImportMode(0);
  f.observer.SetDestPath(QStringLiteral("/photos/sorted"));
  f.observer.SetFolderSubject(QStringLiteral("Trip"));
  // Style 0 with mode 14 is the subject-first, year/month row of the table above, so the
  // confirmation explains folders by Subject and Year/Month.
  f.SetFolderStyle(0, QStringLiteral("YYYY?MM"), true, 14);
  f.observer.SetDivideTree(false);  // one folder per month, named as a whole
  f.observer.SetMinorSubject(QStringLiteral("Beach"));
  f.observer.SetAuthor(QStringLiteral("Ann"));
  // The format is held by value, so changes made to it reach the observer only through the
  // SetFileFormat call below.
  TLG_Shell_FileRenameFormat file = f.observer.GetFileFormat();
  file.RenameOptions = 0;
  file.SepMain = QStringLiteral("_");
  file.SepDate = QStringLiteral("-");
  file.SepTime = QStringLiteral("-");
  file.SepSubject = QString();
  file.SepAuthor = QStringLiteral("-");
  // Each "?" becomes the matching separator. With SepDate "-" the date reads YYYY-MM-DD, SepAuthor
  // joins Beach and Ann as "Beach-Ann", and SepMain "_" puts that part before the date.
  file.DateFormat = QStringLiteral("YYYY?MM?DD");
  file.TimeFormat = QStringLiteral("HH?NN?SS");
  f.observer.SetFileFormat(file);
  // Items 0 to 11 are checked and dated 2024 with month 1 + i % 3, so they fall in January,
  // February and March. That gives the three folders. The 28 unchecked items carry 2023 dates,
  // which must add no folder.
  for (int i = 0; i < 40; ++i) {
    const bool checked = i < 12;
    const TDateTime exif = checked ? Day(2024, 1 + i % 3, 1 + i) : Day(2023, 1 + i % 12, 2);
    f.Add(Day(2025, 6, 1), exif, true, checked);
  }
}

TEST(ImportTexts, TheThirteenLineExample) {
  ImportPlanningFixture f;
  SetUpTheExample(f);
  // The leading space of the first line and the space after "under:" are part of the compared
  // text.
  const QStringList expected = {
      " You will MOVE 12 (of 40) files",
      "",
      "3 folders will be created under: ",
      "",
      "\"/photos/sorted\"",
      "",
      "Folders will be Divided by Subject and Year/Month  in this format:",
      "",
      "Trip_YYYY-MM",
      "",
      "Files will be Renamed by Description and Author and Date-Time:",
      "",
      "Beach-Ann_YYYY-MM-DD HH-NN-SS",
  };
  EXPECT_EQ(BuildConfirmText(f.observer, f.manager), expected);

  // Only the verb follows the import mode, 0 for MOVE and 1 for COPY. The counts stay 12 of 40.
  f.observer.SetImportMode(1);
  EXPECT_EQ(BuildConfirmText(f.observer, f.manager).front(),
            QStringLiteral(" You will COPY 12 (of 40) files"));
}

// With "Cascade Folders" on, the confirmation shows the example folder as the tree lays it
// out: the nested path of the first folder the run makes (the patterns in that layout while
// nothing is to be imported), never the one-name form of an undivided tree.
TEST(ImportTexts, ADividedTreeIsShownAsItsPath) {
  struct Case {
    const char* name;
    std::uint8_t style;  // 0 subject first, 1 date first, 2 subject only
    const char* dateFormat;
    std::uint8_t pickMode;
    bool divide;
    bool pictures;
    // This is compared with the ninth line (index 8), the folder example that follows its
    // explanation and an empty line.
    const char* example;
  };
  // The pictures date from 2007-08-06 and 2008-09-07. A divided tree with pictures shows the first
  // one's path, for example "2007/08/06/Cornwall Holiday/". Without pictures the pattern letters
  // stay. An undivided tree shows the joined name even with pictures, and subject only shows just
  // the name.
  const Case cases[] = {
      {"date first, by day, divided", 1, "YYYY?MM?DD", 15, true, true,
       "2007/08/06/Cornwall Holiday/"},
      {"subject first, by month, divided", 0, "YYYY?MM", 14, true, true,
       "Cornwall Holiday/2007/08/"},
      {"divided, nothing to import", 1, "YYYY?MM?DD", 15, true, false,
       "YYYY/MM/DD/Cornwall Holiday/"},
      {"date first, by day, joined", 1, "YYYY?MM?DD", 15, false, true,
       "YYYY-MM-DD_Cornwall Holiday"},
      {"subject only, divided", 2, "YYYY?MM?DD", 0, true, true, "Cornwall Holiday"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportPlanningFixture f;
    // With no boxes, every visible item counts, so the two unchecked pictures are still to be
    // imported.
    f.observer.ShowCheckBoxes = false;
    f.observer.SetDestPath(QStringLiteral("/photos"));
    f.SetFolderStyle(c.style, QString::fromUtf8(c.dateFormat), true, c.pickMode,
                     QStringLiteral("Cornwall Holiday"));
    f.observer.SetDivideTree(c.divide);
    if (c.pictures) {
      f.Add(Day(2021, 1, 1), Day(2007, 8, 6, 10), true, false);
      f.Add(Day(2021, 1, 1), Day(2008, 9, 7, 10), true, false);
    }
    const QStringList lines = BuildConfirmText(f.observer, f.manager);
    // This guard stops lines[8] from being read past the end of a short list.
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[8], QString::fromUtf8(c.example));
  }
}

TEST(ImportTexts, HiddenCheckedItemsAreNotCountedToImport) {
  ImportPlanningFixture f;
  f.observer.ShowCheckBoxes = true;
  // Style 1 with mode 8 explains folders by Year/Month/Day and Subject, so each imported day is
  // its own folder.
  f.SetFolderStyle(1, QStringLiteral("YYYY?MM?DD"), false, 8);
  f.Add(Day(2021, 3, 1), tw::kNoDate, true, true);
  f.Add(Day(2021, 3, 1), tw::kNoDate, true, false);
  f.Add(Day(2021, 3, 2), tw::kNoDate, false, true);  // checked, hidden by the filter
  f.Add(Day(2021, 3, 3), tw::kNoDate, true, true);

  // Starting at -1 makes a count the call never wrote show up as a failure.
  int total = -1, toImport = -1, folders = -1;
  QStringList folderLines, fileLines;
  // The call writes the total, the number to import, the folder count and both sets of explanation
  // lines through its reference arguments.
  DescribeImportNaming(f.observer, f.manager, total, toImport, folders, folderLines, fileLines);
  EXPECT_EQ(total, 4);
  EXPECT_EQ(toImport, 2);
  EXPECT_EQ(folders, 2);  // the hidden item's day gets no folder
  EXPECT_TRUE(HasFilesToImport(f.observer, f.items));

  // Without boxes, the unchecked visible item of 2021-03-01 joins, giving 3 to import. It shares
  // its day with a checked one, so there are still 2 folders. The hidden item is counted in
  // neither case.
  f.observer.ShowCheckBoxes = false;
  DescribeImportNaming(f.observer, f.manager, total, toImport, folders, folderLines, fileLines);
  EXPECT_EQ(toImport, 3);
  EXPECT_EQ(folders, 2);
}

TEST(ImportTexts, SubjectStyleExplainsOneFolder) {
  ImportPlanningFixture f;
  f.observer.ShowCheckBoxes = true;
  // Style 2 is subject only: every imported item goes to one folder named "Holiday", whatever its
  // date.
  f.SetFolderStyle(2, QStringLiteral("YYYY?MM"), true, 0, QStringLiteral("Holiday"));
  f.Add(Day(2021, 3, 1), tw::kNoDate, true, true);
  f.Add(Day(2022, 3, 1), tw::kNoDate, false, true);  // hidden
  f.Add(Day(2023, 3, 1), tw::kNoDate, true, false);
  f.Add(Day(2024, 3, 1), tw::kNoDate, true, true);

  int total = 0, toImport = 0, folders = 0;
  QStringList folderLines, fileLines;
  DescribeImportNaming(f.observer, f.manager, total, toImport, folders, folderLines, fileLines);
  EXPECT_EQ(folderLines, (QStringList{"Only one Folder will be with the Subject Name:", "",
                                      "Holiday"}));
  EXPECT_EQ(folders, 1);
  EXPECT_EQ(toImport, 2);
  // Folders is the plan the manager built during the last DescribeImportNaming call.
  ASSERT_EQ(f.manager.Folders.size(), 1u);
  const TLG_Shell_Tree_Folder_Node& node = f.manager.Folders.front();
  ASSERT_EQ(node.FileCount, 2);
  // The hidden 2022 item takes no visible index, so the 2024 item is at index 2 after the
  // unchecked 2023 one at index 1.
  EXPECT_EQ(node.Files[0].Index, 0);  // visible indices of the checked visible items
  EXPECT_EQ(node.Files[1].Index, 2);

  // Nothing checked: the folder is still built but receives nothing.
  for (TThumbEx* item : f.lists.AllItems()) item->SetChecked(false);
  DescribeImportNaming(f.observer, f.manager, total, toImport, folders, folderLines, fileLines);
  // The folder count covers only folders that receive a file.
  EXPECT_EQ(folders, 0);
  EXPECT_EQ(toImport, 0);
}

}  // namespace
