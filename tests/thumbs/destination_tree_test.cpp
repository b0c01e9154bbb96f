// The shell processor over a grid's items: construction, naming from the items' dates, the
// item selection by list type and pick code, and the destination tree by pick mode.
#include "thumbs/core/lumigrid_shell_processor.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <utime.h>

#include "common/fake_item_grid.h"
#include "thumbs/core/destination_tree.h"
#include "thumbs/core/lumigrid_utils.h"

namespace {

// Short form of EncodeDateTime with time parts that default to zero.
TDateTime Day(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
  return tw::EncodeDateTime(y, m, d, h, n, s, ms);
}

// A grid stand-in: items in display order with their dates, and the lists the processor walks.
class FakeGrid : public FakeItemGrid {
 public:
  // An item with a full path, a file date and an EXIF date that defaults to kNoDate. Adopt takes
  // the unique_ptr, so the grid owns the item.
  TThumbEx* Add(const QString& name, TDateTime fileDate, TDateTime exifDate = tw::kNoDate) {
    auto item = std::make_unique<TThumbEx>();
    item->FileName_Full = name;
    item->FileDate = fileDate;
    item->ExifFileDate = exifDate;
    return Adopt(std::move(item));
  }
  // Marks an item with rotClockwise. List type 3 selects items marked this way.
  void MarkRotation(TThumbEx* item) { Mark(item, rotClockwise); }
};

QString Name(int i) { return QStringLiteral("/in/p%1.jpg").arg(i); }

// ---------------------------------------------------------------------------------------------
// Construction and naming through the grid's items

TEST(ShellProcessor, StartsWithFactoryFormatsResolved) {
  // Checks the defaults a newly made processor holds before any setter runs.
  FakeGrid grid;
  const TLumigridShellProcessor p(&grid);
  EXPECT_EQ(p.Browser, &grid);
  EXPECT_TRUE(p.Aborted);
  EXPECT_EQ(p.MinimumYear, 1970);
  EXPECT_EQ(p.DefaultFileRenameFormat, FactoryFileRenameFormat());
  EXPECT_EQ(p.DefaultFolderRenameFormat, FactoryFolderRenameFormat());
  EXPECT_EQ(p.FileRenameFormat, ResolveFileFormat(FactoryFileRenameFormat()));
  EXPECT_EQ(p.FolderRenameFormat.DateFormat, QStringLiteral("YYYY-MM-DD"));
  // floor drops the time of day, so the group and range dates start at today's midnight.
  const TDateTime today = std::floor(tw::Now());
  EXPECT_EQ(p.GroupDate, today);
  EXPECT_EQ(p.RangeStartDate, today);
  EXPECT_EQ(p.RangeEndDate, today);
  EXPECT_FALSE(p.OnProgress || p.OnFileMoved || p.OnFileCopied);

  // An untouched processor leaves names as they are and names folders by the date alone.
  EXPECT_EQ(p.BuildTargetFileName(true, QStringLiteral("/in/img_0042.JPG"), QStringLiteral("/out"),
                                  5, TLG_Shell_FileRenameFormat{}, false),
            QStringLiteral("/out/img_0042.JPG"));
  // With an empty format, a folder is named by its date alone, and PathParts holds year, month and
  // day.
  TLG_Shell_Tree_Folder_Node node;
  node.Date = Day(2009, 7, 14);
  EXPECT_TRUE(p.BuildTargetFolder(node, true, QString(), TLG_Shell_FolderRenameFormat{}));
  EXPECT_EQ(node.Folder, QStringLiteral("2009-07-14"));
  EXPECT_EQ(node.PathParts, (QStringList{"2009", "07", "14"}));
}

// The item's EXIF date is 2008 and its file date 2009, so the output shows which one was used. The
// extension comes from the name passed in, not from the item's name.
TEST(ShellProcessor, NamesFromTheVisibleItemsDates) {
  FakeGrid grid;
  grid.Add(QStringLiteral("/in/img_0042.JPG"), Day(2009, 7, 14, 10, 22, 5),
           Day(2008, 1, 2, 3, 4, 5));
  TLumigridShellProcessor p(&grid);
  TLG_Shell_FileRenameFormat f = FactoryFileRenameFormat();
  f.Subject = QStringLiteral("Trip");
  f.RenameOptions = 0;
  p.SetFileRenameFormat(f);
  // UseExif (factory) takes the EXIF date of the item, found without regard to case.
  EXPECT_EQ(p.BuildTargetFileName(true, QStringLiteral("/in/IMG_0042.jpg"), QStringLiteral("/out"), 0,
                                  {}, false),
            QStringLiteral("/out/Trip_2008-01-02 03-04-05.jpg"));
  p.MinimumYear = 2009;  // the EXIF date no longer counts
  EXPECT_EQ(p.BuildTargetFileName(true, QStringLiteral("/in/img_0042.JPG"), QStringLiteral("/out"), 0,
                                  {}, false),
            QStringLiteral("/out/Trip_2009-07-14 10-22-05.JPG"));
  // Without UseCurrent the format passed is used exactly as it is.
  EXPECT_EQ(p.BuildTargetFileName(false, QStringLiteral("/in/img_0042.JPG"), QStringLiteral("/out"),
                                  0, f, false),
            QStringLiteral("/out/Trip_2009?07?14 10?22?05?000.JPG"));
}

// The file is in no grid item, so its name can only come from the file's modification time.
TEST(ShellProcessor, SourceThatIsNoVisibleItemIsDatedFromDisk) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("loose.jpg"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Local time is used, so the clock shown in the expected name matches the time stored by utime.
  const QDateTime when(QDate(2011, 3, 4), QTime(5, 6, 8), Qt::LocalTime);
  struct utimbuf times {};
  times.actime = times.modtime = time_t(when.toSecsSinceEpoch());
  ASSERT_EQ(utime(path.toLocal8Bit().constData(), &times), 0);

  FakeGrid grid;
  TLumigridShellProcessor p(&grid);
  TLG_Shell_FileRenameFormat f = FactoryFileRenameFormat();
  f.RenameOptions = 0;
  p.SetFileRenameFormat(f);
  EXPECT_EQ(p.BuildTargetFileName(true, path, QStringLiteral("/out"), 0, {}, false),
            QStringLiteral("/out/2011-03-04 05-06-08.jpg"));
}

// ---------------------------------------------------------------------------------------------
// Item selection

TEST(CollectFiles, WalksTheListsAndAppliesThePick) {
  FakeGrid grid;
  std::vector<TThumbEx*> items;
  // Eight items dated 1 to 8 January 2009. Item 2 is hidden, item 7 is a checked device item, and
  // items are selected in the order 5, 1, 3.
  for (int i = 0; i < 8; ++i) items.push_back(grid.Add(Name(i), Day(2009, 1, 1 + i)));
  grid.Select(items[5]);
  grid.Select(items[1]);
  grid.Select(items[3]);
  grid.Check(items[3]);
  grid.Check(items[4]);
  grid.MarkRotation(items[6]);
  grid.Hide(items[2]);
  items[7]->IsDeviceItem = true;
  grid.Check(items[7]);
  TLumigridShellProcessor p(&grid);
  // Starts non-empty to show that CollectFiles replaces the list rather than appending to it.
  QStringList list{QStringLiteral("stale")};

  // List type 0 with pick 2 takes every visible item. The device item is listed by a marker with
  // its index in place of a file name.
  p.CollectFiles(list, 0, 2);
  EXPECT_EQ(list, (QStringList{Name(0), Name(1), Name(3), Name(4), Name(5), Name(6),
                               QStringLiteral("***WIA***7")}));
  p.CollectFiles(list, 1, 2);  // selection order
  EXPECT_EQ(list, (QStringList{Name(5), Name(1), Name(3)}));
  p.CollectFiles(list, 2, 0);  // checked and selected
  EXPECT_EQ(list, (QStringList{Name(3)}));
  // List type 2 gives the same result as list type 0 for both pick 0 and pick 1, as the checks
  // below show.
  p.CollectFiles(list, 2, 1);
  EXPECT_EQ(list, (QStringList{Name(3), Name(4), QStringLiteral("***WIA***7")}));
  p.CollectFiles(list, 3, 2);
  EXPECT_EQ(list, (QStringList{Name(6)}));
  p.CollectFiles(list, 0, 1);
  EXPECT_EQ(list, (QStringList{Name(3), Name(4), QStringLiteral("***WIA***7")}));
  // A list type of 17, like pick code 3, collects nothing.
  p.CollectFiles(list, 17, 2);
  EXPECT_TRUE(list.isEmpty());
  p.CollectFiles(list, 0, 3);
  EXPECT_TRUE(list.isEmpty());
}

struct ListTestCase {
  const char* label;
  int listType;
  TDateTime fileDate;
  TDateTime exifDate;
  bool kept;
};

class ListTypeTable : public ::testing::TestWithParam<ListTestCase> {};

// GroupDate 14 July 2009 12:00; range 5 January to 20 March 2009; MinimumYear 1970.
TEST_P(ListTypeTable, KeepsByTheDateTest) {
  const ListTestCase& c = GetParam();
  // The bounds are GroupDate, range start, range end and MinimumYear, in that order.
  const TLG_DateTestBounds bounds{Day(2009, 7, 14, 12), Day(2009, 1, 5), Day(2009, 3, 20), 1970};
  EXPECT_EQ(PassesListTest(std::uint8_t(c.listType), c.fileDate, c.exifDate, bounds), c.kept);
}

// 0.0004 seconds short of midnight ending 13 July 2009. The table expects it to count as 14 July.
const TDateTime kJustBeforeMidnight = Day(2009, 7, 13) + (86400.0 - 0.0004) / 86400.0;

// Codes 0 and 3 keep an item whatever its date. Codes 4 to 10 test the file date, and 11 to 16 the
// EXIF date when it is from MinimumYear on, else the file date. The range is inclusive of the
// whole end day. An offset of 0.9e-10 day, about 7.8 microseconds, still counts as an exact match,
// while 1 millisecond does not.
INSTANTIATE_TEST_SUITE_P(
    Codes, ListTypeTable,
    ::testing::Values(
        ListTestCase{"Visible", 0, Day(1990, 1, 1), tw::kNoDate, true},
        ListTestCase{"Rotation", 3, Day(1990, 1, 1), tw::kNoDate, true},
        ListTestCase{"Year", 4, Day(2009, 1, 1), tw::kNoDate, true},
        ListTestCase{"YearOther", 4, Day(2008, 7, 14), tw::kNoDate, false},
        ListTestCase{"MonthAnyYear", 5, Day(1999, 7, 1), tw::kNoDate, true},
        ListTestCase{"MonthOther", 5, Day(2009, 8, 14), tw::kNoDate, false},
        ListTestCase{"DayAnyMonth", 6, Day(2001, 2, 14), tw::kNoDate, true},
        ListTestCase{"YearMonth", 7, Day(2009, 7, 31, 23, 59, 59), tw::kNoDate, true},
        ListTestCase{"YearMonthOther", 7, Day(2008, 7, 14), tw::kNoDate, false},
        ListTestCase{"Date", 8, Day(2009, 7, 14, 23, 59, 59), tw::kNoDate, true},
        ListTestCase{"DateNextDay", 8, Day(2009, 7, 15), tw::kNoDate, false},
        // A date a fraction of a millisecond before midnight is named and grouped as the next
        // day; the selection agrees.
        ListTestCase{"DateRoundsIntoNextDay", 8, kJustBeforeMidnight, tw::kNoDate, true},
        ListTestCase{"DateLastMillisecond", 8, Day(2009, 7, 13, 23, 59, 59, 999), tw::kNoDate,
                     false},
        ListTestCase{"RangeInside", 9, Day(2009, 2, 7), tw::kNoDate, true},
        ListTestCase{"RangeDayAfterEndDay", 9, Day(2009, 2, 25), tw::kNoDate, false},
        ListTestCase{"RangeDayBeforeStartDay", 9, Day(2009, 2, 3), tw::kNoDate, false},
        ListTestCase{"RangeBounds", 9, Day(2009, 3, 20, 23), tw::kNoDate, true},
        ListTestCase{"ExactEqual", 10, Day(2009, 7, 14, 12), tw::kNoDate, true},
        ListTestCase{"ExactWithin9Microseconds", 10, Day(2009, 7, 14, 12) + 0.9e-10, tw::kNoDate,
                     true},
        ListTestCase{"ExactOff1Millisecond", 10, Day(2009, 7, 14, 12, 0, 0, 1), tw::kNoDate, false},
        ListTestCase{"ExifYear", 11, Day(2001, 1, 1), Day(2009, 1, 1), true},
        ListTestCase{"ExifYearIgnoresFileDate", 11, Day(2009, 1, 1), Day(2001, 1, 1), false},
        ListTestCase{"ExifTooOldFileDateCounts", 11, Day(2009, 1, 1), Day(1965, 1, 1), true},
        ListTestCase{"ExifMissingFileDateCounts", 15, Day(2009, 7, 14), tw::kNoDate, true},
        ListTestCase{"ExifMonth", 12, Day(2001, 1, 1), Day(2001, 7, 1), true},
        ListTestCase{"ExifDay", 13, Day(2001, 1, 1), Day(2001, 1, 14), true},
        ListTestCase{"ExifYearMonth", 14, Day(2001, 1, 1), Day(2009, 7, 1), true},
        ListTestCase{"ExifDate", 15, Day(2001, 1, 1), Day(2009, 7, 14), true},
        ListTestCase{"ExifRange", 16, Day(2001, 1, 1), Day(2009, 2, 7), true},
        ListTestCase{"ExifRangeOutside", 16, Day(2009, 2, 7), Day(2009, 2, 25), false},
        ListTestCase{"BeyondTheTable", 17, Day(2009, 7, 14, 12), tw::kNoDate, false}),
    [](const auto& i) { return std::string(i.param.label); });

// ---------------------------------------------------------------------------------------------
// Destination tree

std::vector<int> Indices(const TLG_Shell_Tree_Folder_Node& node) {
  std::vector<int> out;
  for (const TLG_Shell_Tree_File_Node& f : node.Files) out.push_back(f.Index);
  return out;
}

// Level 1 groups by year. Nodes appear in the order their first picture appears, and each takes
// the date of that picture.
TEST(FolderTree, GroupsByYearInOrderOfFirstAppearance) {
  FakeGrid grid;
  grid.Add(Name(0), Day(2008, 5, 1));
  grid.Add(Name(1), Day(2009, 3, 2));
  grid.Add(Name(2), Day(2008, 12, 24));
  TLumigridShellProcessor p(&grid);
  TLG_Shell_Tree_Folders_NodeArray nodes(3);  // replaced, not appended to
  p.BuildFolderTree(nodes, 1, true, 2);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].Date, Day(2008, 5, 1));
  EXPECT_EQ(nodes[0].FileDate, Day(2008, 5, 1));
  // The date kind not used for grouping is left as Today on the node and as 0 on each file.
  EXPECT_EQ(nodes[0].ExifDate, TLumigridShellProcessor::Today());
  EXPECT_EQ(nodes[0].FileCount, 2);
  EXPECT_EQ(Indices(nodes[0]), (std::vector<int>{0, 2}));
  EXPECT_EQ(nodes[0].Files[1].Date, Day(2008, 12, 24));
  EXPECT_EQ(nodes[0].Files[1].FileDate, Day(2008, 12, 24));
  EXPECT_EQ(nodes[0].Files[1].ExifDate, 0);
  // Grouping leaves Folder and PathParts empty.
  EXPECT_TRUE(nodes[0].Folder.isEmpty() && nodes[0].PathParts.isEmpty());
  EXPECT_EQ(nodes[1].Date, Day(2009, 3, 2));
  EXPECT_EQ(Indices(nodes[1]), (std::vector<int>{1}));
}

TEST(FolderTree, LevelsAndPicks) {
  FakeGrid grid;
  grid.Add(Name(0), Day(2008, 5, 3, 10));
  grid.Add(Name(1), Day(2010, 5, 9));
  grid.Add(Name(2), Day(2008, 5, 3, 18));
  grid.Add(Name(3), Day(2010, 6, 3));
  TLumigridShellProcessor p(&grid);
  TLG_Shell_Tree_Folders_NodeArray nodes;

  // Level 5 groups by day. Both pictures of 3 May 2008 share one node, whatever their hour.
  p.BuildFolderTree(nodes, 5, true, 2);  // days: 3 May 2008, 9 May 2010, 3 June 2010
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(Indices(nodes[0]), (std::vector<int>{0, 2}));
  EXPECT_EQ(Indices(nodes[2]), (std::vector<int>{3}));

  // Level 2 groups by month of any year, so May 2008 and May 2010 fall together.
  p.BuildFolderTree(nodes, 2, true, 2);  // month of any year
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].Date, Day(2008, 5, 3, 10));
  EXPECT_EQ(Indices(nodes[0]), (std::vector<int>{0, 1, 2}));

  // Level 3 groups by day of any month. Day 3 holds pictures 0, 2 and 3, and day 9 holds picture
  // 1.
  p.BuildFolderTree(nodes, 3, true, 2);  // day of any month
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(Indices(nodes[0]), (std::vector<int>{0, 2, 3}));

  p.BuildFolderTree(nodes, 4, true, 2);  // year and month
  EXPECT_EQ(nodes.size(), 3u);

  for (const std::uint8_t level : {0, 6, 255}) {  // no grouping level: one node per picture
    p.BuildFolderTree(nodes, level, true, 2);
    EXPECT_EQ(nodes.size(), 4u);
  }

  // Pick 1 takes only checked items, and none are. The year nodes are still made, but they hold no
  // files.
  p.BuildFolderTree(nodes, 1, true, 1);  // nothing checked: the nodes stay, empty
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].FileCount + nodes[1].FileCount, 0);
  EXPECT_TRUE(nodes[0].Files.empty());

  FakeGrid empty;
  TLumigridShellProcessor q(&empty);
  q.BuildFolderTree(nodes, 1, true, 2);
  EXPECT_TRUE(nodes.empty());
}

// With the third argument false, the EXIF date is used when its year is MinimumYear or later.
// Otherwise the file date is used.
TEST(FolderTree, ExifDatesFromMinimumYearOn) {
  FakeGrid grid;
  grid.Add(Name(0), Day(2009, 7, 14), Day(1965, 1, 1));  // too old: file date
  grid.Add(Name(1), Day(2009, 7, 14), Day(2010, 2, 2));
  TLumigridShellProcessor p(&grid);
  TLG_Shell_Tree_Folders_NodeArray nodes;
  p.BuildFolderTree(nodes, 5, false, 2);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].Date, Day(2009, 7, 14));
  EXPECT_EQ(nodes[0].FileDate, Day(2009, 7, 14));
  EXPECT_EQ(nodes[0].Files[0].FileDate, Day(2009, 7, 14));
  EXPECT_EQ(nodes[0].Files[0].ExifDate, 0);
  EXPECT_EQ(nodes[1].Date, Day(2010, 2, 2));
  EXPECT_EQ(nodes[1].ExifDate, Day(2010, 2, 2));
  EXPECT_EQ(nodes[1].FileDate, TLumigridShellProcessor::Today());
  EXPECT_EQ(nodes[1].Files[0].ExifDate, Day(2010, 2, 2));
  EXPECT_EQ(nodes[1].Files[0].FileDate, 0);

  p.MinimumYear = 1960;  // now the 1965 date counts
  p.BuildFolderTree(nodes, 1, false, 2);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].Date, Day(1965, 1, 1));
}

// The import groups by the level of its pick mode and then moves, node by node, what the same
// pick mode selects as list type with GroupDate set to the node's date. Both must take exactly
// the node's pictures, also for dates on the boundaries of a level.
struct PickModeCase {
  int pickMode;
  bool useFileDate;
};

class PickModeAgreement : public ::testing::TestWithParam<PickModeCase> {};

// Runs each pick mode for pick 1 and pick 2. Items with i % 3 == 1 stay unchecked, so 5 of the 8
// are checked. The dates sit on day, month and year boundaries, and some have EXIF dates that are
// too old or missing.
TEST_P(PickModeAgreement, EveryNodeCollectsExactlyItsPictures) {
  const PickModeCase& c = GetParam();
  const double almostMidnight = (86400.0 - 0.0004) / 86400.0;
  const std::vector<std::pair<TDateTime, TDateTime>> dates = {
      {Day(2008, 12, 31, 23, 59, 59), tw::kNoDate},
      {Day(2008, 12, 31) + almostMidnight, tw::kNoDate},  // named and grouped as 1 Jan 2009
      {Day(2009, 1, 1), Day(2009, 1, 31, 23, 59, 59, 999)},
      {Day(2009, 1, 31) + almostMidnight, Day(1969, 12, 31)},  // EXIF too old
      {Day(2009, 2, 1), Day(2008, 12, 31) + almostMidnight},
      {Day(2010, 1, 1, 0, 0, 0, 1), tw::kNoExifBlock},
      {Day(2009, 1, 1, 12), Day(2009, 2, 1)},
      {Day(2008, 12, 31), Day(2010, 1, 1)},
  };
  for (const std::uint8_t pick : {1, 2}) {
    FakeGrid grid;
    for (std::size_t i = 0; i < dates.size(); ++i) {
      TThumbEx* item = grid.Add(Name(int(i)), dates[i].first, dates[i].second);
      if (i % 3 != 1) grid.Check(item);
    }
    TLumigridShellProcessor p(&grid);
    TLG_Shell_Tree_Folders_NodeArray nodes;
    p.BuildFolderTree(nodes, GroupLevelOfPickMode(std::uint8_t(c.pickMode)), c.useFileDate, pick);
    int total = 0;
    for (const TLG_Shell_Tree_Folder_Node& node : nodes) {
      QStringList expected;
      for (const TLG_Shell_Tree_File_Node& f : node.Files) expected << Name(f.Index);
      // With GroupDate set to the node's date, the pick mode used as a list type must select
      // exactly that node's pictures.
      p.GroupDate = node.Date;
      QStringList collected;
      p.CollectFiles(collected, std::uint8_t(c.pickMode), pick);
      EXPECT_EQ(collected, expected) << "node of " << tw::DateTimeToStr(node.Date).toStdString();
      total += node.FileCount;
    }
    // The node counts must add up to every picked picture, so no picture is lost between nodes.
    EXPECT_EQ(total, pick == 2 ? int(dates.size()) : int(grid.CheckedItems().size()));
  }
}

// Modes 4, 7 and 8 select by file date, and 11, 14 and 15 are the same tests on the EXIF date, as
// the list-type table shows.
INSTANTIATE_TEST_SUITE_P(PickModes, PickModeAgreement,
                         ::testing::Values(PickModeCase{4, true}, PickModeCase{7, true},
                                           PickModeCase{8, true}, PickModeCase{11, false},
                                           PickModeCase{14, false}, PickModeCase{15, false}),
                         [](const auto& i) { return "PickMode" + std::to_string(i.param.pickMode); });

}  // namespace
