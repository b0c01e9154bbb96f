// The per-folder plan of an import run, and the agreement between the destination groups and
// the date test each folder's transfer selects its pictures with.
#include "app/import/import_plan.h"

#include <gtest/gtest.h>

#include <set>

#include "import_planning_fixture.h"
#include "thumbs/core/destination_tree.h"

namespace {

// The destination tree is built first because the plan reads manager.Folders, which
// BuildDestinationTree fills.
TTW_ImportPlan PlanOf(ImportPlanningFixture& f) {
  f.manager.BuildDestinationTree();
  return BuildImportPlan(f.observer, f.manager.Folders);
}

// The expected values fit 100 + 100·i/n rounded half to even. For example, 1 of 3 gives 133.3 →
// 133, 2 of 3 gives 166.7 → 167, and 3 of 8 gives 137.5 → 138. With no folders (n = 0) the result
// is 100.
TEST(ImportPlan, ProgressAfterEachFolderIsAtLeastHundred) {
  const struct { int i, n, percent; } cases[] = {
      {0, 1, 100}, {0, 3, 100}, {1, 3, 133}, {2, 3, 167},
      {1, 8, 112},  // 112.5: ties go to the even neighbour
      {3, 8, 138},  // 137.5
      {0, 0, 100},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FolderProgressPercent(c.i, c.n), c.percent) << c.i << "/" << c.n;
}

// Rename option 0 puts the subject first and 1 puts it last. Divided turns YYYY?MM into nested
// folders; joined makes one name with SepMain "_" and with the "?" replaced by SepDate "-".
TEST(ImportPlan, DivideTreeOnAndOff) {
  struct Case {
    const char* name;
    std::uint8_t renameOptions;
    bool divide;
    const char* folder;
  };
  const Case cases[] = {
      {"subject | date, divided", 0, true, "/dest/Trip/2008/05/"},
      {"subject | date, joined", 0, false, "/dest/Trip_2008-05/"},
      {"date | subject, divided", 1, true, "/dest/2008/05/Trip/"},
      {"date | subject, joined", 1, false, "/dest/2008-05_Trip/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportPlanningFixture f;
    f.observer.ShowCheckBoxes = false;
    f.observer.SetDestPath(QStringLiteral("/dest"));
    f.observer.SetDivideTree(c.divide);
    f.SetFolderStyle(c.renameOptions, QStringLiteral("YYYY?MM"), true, 14);
    // Both pictures are from May 2008 by EXIF, and the file dates are ignored under pick mode 14,
    // so one folder is planned.
    f.Add(Day(2020, 1, 1), Day(2008, 5, 3), true, false);
    f.Add(Day(2020, 1, 1), Day(2008, 5, 9), true, false);
    const TTW_ImportPlan plan = PlanOf(f);
    EXPECT_TRUE(plan.Problem.isEmpty());
    EXPECT_EQ(plan.ListType, 14);
    EXPECT_EQ(plan.Pick, 2);
    ASSERT_EQ(plan.Steps.size(), 1u);
    EXPECT_EQ(plan.Steps[0].Folder, QString::fromUtf8(c.folder));
    EXPECT_TRUE(plan.Steps[0].SetGroupDate);
    // The group date is the first picture's date, 2008-05-03, not the start of the month.
    EXPECT_EQ(plan.Steps[0].GroupDate, Day(2008, 5, 3));
    EXPECT_EQ(plan.Steps[0].ProgressAfter, 100);
  }
}

// Each year forms a folder, but 2002's only picture is unchecked, so that step is dropped while
// the count of three folders stays.
TEST(ImportPlan, FoldersWithoutPicturesArePassedOverButCountInTheProgress) {
  ImportPlanningFixture f;
  f.observer.ShowCheckBoxes = true;
  f.observer.SetDestPath(QStringLiteral("/dest/"));
  f.observer.SetDivideTree(false);
  f.SetFolderStyle(1, QStringLiteral("YYYY"), false, 4, QString());
  f.Add(Day(2001, 1, 1), tw::kNoDate, true, true);
  f.Add(Day(2002, 1, 1), tw::kNoDate, true, false);  // its year's folder gets nothing
  f.Add(Day(2003, 1, 1), tw::kNoDate, true, true);
  const TTW_ImportPlan plan = PlanOf(f);
  ASSERT_EQ(plan.Steps.size(), 2u);
  EXPECT_EQ(plan.Steps[0], (TTW_ImportFolderStep{"/dest/2001/", true, Day(2001, 1, 1), 100}));
  // 2003 is folder 2 of 3, so its progress is 100 + 200/3 ≈ 167; with 2002 counted as a third
  // folder, its step would read 133.
  EXPECT_EQ(plan.Steps[1], (TTW_ImportFolderStep{"/dest/2003/", true, Day(2003, 1, 1), 167}));
  EXPECT_EQ(plan.Pick, 1);
}

// Rename option 2 uses only the subject. There is one step into /dest/Holiday whatever the dates
// or the division, with no group date, and -1 marks that it has no progress.
TEST(ImportPlan, SubjectStyleIsOneFolderWithoutGroupDateOrProgress) {
  ImportPlanningFixture f;
  f.observer.ShowCheckBoxes = true;
  f.observer.SetDestPath(QStringLiteral("/dest"));
  f.SetFolderStyle(2, QStringLiteral("YYYY?MM?DD"), true, 15, QStringLiteral("Holiday"));
  f.Add(Day(2001, 1, 1), tw::kNoDate, true, true);
  f.Add(Day(2009, 1, 1), tw::kNoDate, true, true);
  // The same fixture is planned again after each change of division, and the result must not
  // change.
  for (bool divide : {true, false}) {
    f.observer.SetDivideTree(divide);
    const TTW_ImportPlan plan = PlanOf(f);
    EXPECT_EQ(plan.ListType, 0);  // every chosen picture, whatever its date
    ASSERT_EQ(plan.Steps.size(), 1u);
    EXPECT_EQ(plan.Steps[0].Folder, QStringLiteral("/dest/Holiday"));
    EXPECT_FALSE(plan.Steps[0].SetGroupDate);
    EXPECT_EQ(plan.Steps[0].ProgressAfter, -1);
  }
}

TEST(ImportPlan, EmptyOrRelativeDestinationIsRefused) {
  for (const char* dest : {"", "  ", "photos/out", "./out"}) {
    SCOPED_TRACE(dest);
    ImportPlanningFixture f;
    f.observer.ShowCheckBoxes = false;
    // Set directly instead of through SetDestPath, so the raw text reaches the plan unchanged.
    f.observer.DestPath = QString::fromUtf8(dest);
    f.SetFolderStyle(0, QStringLiteral("YYYY"), false, 4);
    f.Add(Day(2001, 1, 1), tw::kNoDate, true, false);
    const TTW_ImportPlan plan = PlanOf(f);
    // A refused destination leaves a problem text and no steps, so nothing is transferred.
    EXPECT_FALSE(plan.Problem.isEmpty());
    EXPECT_TRUE(plan.Steps.empty());
  }
}

// The expected folders show ".." becoming "__" and "/" becoming "$". In the joined case the
// subject "__", SepMain "_" and 2001 give "___2001".
TEST(ImportPlan, SubjectsNeverLeaveTheDestination) {
  struct Case {
    const char* subject;
    std::uint8_t renameOptions;
    bool divide;
    const char* folder;
  };
  const Case cases[] = {
      {"..", 2, true, "/dest/__"},
      {"a/b", 2, false, "/dest/a$b"},  // the format's "/" is cleaned as a typed subject's
      {"..", 0, true, "/dest/__/2001/"},
      {"../..", 1, true, "/dest/2001/..$../"},
      {"..", 0, false, "/dest/___2001/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    ImportPlanningFixture f;
    f.observer.ShowCheckBoxes = false;
    f.observer.SetDestPath(QStringLiteral("/dest"));
    f.observer.SetDivideTree(c.divide);
    // Straight into the format, past the subject setter: the format's setter cleans the "/" as
    // the subject setter would, and the name builders make ".." safe.
    f.SetFolderStyle(c.renameOptions, QStringLiteral("YYYY"), false, 4,
                     QString::fromUtf8(c.subject));
    f.Add(Day(2001, 1, 1), tw::kNoDate, true, false);
    const TTW_ImportPlan plan = PlanOf(f);
    ASSERT_EQ(plan.Steps.size(), 1u);
    EXPECT_EQ(plan.Steps[0].Folder, QString::fromUtf8(c.folder));
  }
}

// Whatever the pick mode and the folder format say, each planned folder's transfer (its list
// type tested against its group date, then the pick) takes exactly the pictures grouped into it,
// and every picked visible picture is taken once.
TEST(ImportPlan, EachFolderSelectsExactlyItsOwnPictures) {
  // The pick modes cover file and EXIF sources that disagree with the folder format, modes with no
  // level, and one with the top bit set.
  struct Case {
    const char* name;
    std::uint8_t renameOptions;
    bool useExif;
    std::uint8_t pickMode;
  };
  const Case cases[] = {
      {"file dates, by year", 0, false, 4},
      {"EXIF dates, by month", 0, true, 14},
      {"EXIF dates, by day", 1, true, 15},
      {"file-date pick mode, EXIF folder format", 1, true, 8},
      {"EXIF pick mode, file-date folder format", 1, false, 11},
      {"pick mode without a level (0)", 1, true, 0},
      {"pick mode without a level (10)", 0, false, 10},
      {"top bit set", 0, true, 128 + 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportPlanningFixture f;
    f.observer.ShowCheckBoxes = true;
    f.observer.SetDestPath(QStringLiteral("/dest"));
    f.SetFolderStyle(c.renameOptions, QStringLiteral("YYYY?MM?DD"), c.useExif, c.pickMode);
    // EXIF and file dates that disagree on year, month and day; one without EXIF, one whose
    // EXIF year is below the minimum.
    const TDateTime fileDates[] = {Day(2010, 1, 1), Day(2010, 1, 1), Day(2011, 2, 2),
                                   Day(2011, 2, 3), Day(2012, 5, 5), Day(2010, 1, 1)};
    const TDateTime exifDates[] = {Day(2015, 7, 7), Day(2015, 7, 8), Day(2015, 7, 7),
                                   tw::kNoDate,     Day(1965, 1, 1), Day(2016, 8, 8)};
    // The sixth picture (i == 5) is unchecked, so the pictures expected to be taken are visible
    // indexes 0..4. The seventh is hidden and so is outside the visible list.
    for (int i = 0; i < 6; ++i) f.Add(fileDates[i], exifDates[i], true, i != 5);
    f.Add(Day(2010, 1, 1), Day(2015, 7, 7), false, true);  // hidden: never imported

    f.manager.BuildDestinationTree();
    const TTW_ImportPlan plan = BuildImportPlan(f.observer, f.manager.Folders);
    const QList<TThumbEx*>& visible = f.lists.VisibleItems();
    // A multiset, so that a picture selected by two folders appears twice and fails the final
    // comparison.
    std::multiset<int> taken;
    std::size_t step = 0;
    for (const TLG_Shell_Tree_Folder_Node& node : f.manager.Folders) {
      // Folders without files have no plan step, so the step index advances only on folders that
      // have files, which keeps it in line with plan.Steps.
      if (node.FileCount == 0) continue;
      ASSERT_LT(step, plan.Steps.size());
      // The bounds use the step's group date and the observer's minimum year, as the transfer
      // itself tests them.
      const TLG_DateTestBounds bounds{plan.Steps[step++].GroupDate, 0, 0,
                                      f.observer.GetMinimumYear()};
      std::set<int> selected, grouped;
      for (int i = 0; i < int(visible.size()); ++i) {
        const TThumbEx* item = visible[i];
        if (PassesListTest(plan.ListType, item->FileDate, item->ExifFileDate, bounds) &&
            PassesPick(plan.Pick, item->Selected, item->Checked))
          selected.insert(i);
      }
      for (const TLG_Shell_Tree_File_Node& file : node.Files) grouped.insert(file.Index);
      EXPECT_EQ(selected, grouped);
      taken.insert(selected.begin(), selected.end());
    }
    // Every step must be matched to a folder, with none left over.
    EXPECT_EQ(step, plan.Steps.size());
    // Exactly the five checked visible pictures, each taken once.
    EXPECT_EQ(taken, (std::multiset<int>{0, 1, 2, 3, 4}));
  }
}

TEST(ImportPlan, SelectionOfStyleAndPickMode) {
  struct Case {
    std::uint8_t renameOptions;
    bool useExif;
    std::uint8_t pickMode;
    TTW_ImportSelection expected;
  };
  const Case cases[] = {
      {2, true, 15, {true, 0, false, 0}},
      {0, false, 4, {false, 1, true, 4}},
      {0, true, 4, {false, 1, true, 4}},    // the pick mode's date source wins
      {1, false, 14, {false, 4, false, 14}},
      {1, true, 15, {false, 5, false, 15}},
      {1, true, 0, {false, 5, false, 15}},  // no level: one folder per day
      {0, false, 3, {false, 5, true, 8}},
      {0, true, 128 + 7, {false, 4, true, 7}},
  };
  for (const Case& c : cases) {
    TLG_Shell_FolderRenameFormat format;
    format.RenameOptions = c.renameOptions;
    format.UseExif = c.useExif;
    // The streamed values identify the failing case, because the struct holds no name.
    EXPECT_EQ(TTW_ImportSelectionOf(format, c.pickMode), c.expected)
        << int(c.renameOptions) << " " << c.useExif << " " << int(c.pickMode);
  }
}

}  // namespace
