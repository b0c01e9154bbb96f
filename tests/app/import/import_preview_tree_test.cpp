// The destination-tree preview: its shape for the folder and file formats, its progress, the
// nodes a fresh tree opens, and, above all, that it shows exactly the files a real import with
// the same settings writes.
#include "app/import/import_preview_tree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <set>
#include <vector>

#include "app/import/import_plan.h"
#include "app/import/import_run.h"
#include "app/import/undo_record.h"
#include "common/fake_item_grid.h"
#include "import_planning_fixture.h"
#include "thumbs/core/lumigrid_shell_processor.h"

namespace {

// Joins the lines with newlines into a std::string, so a failed EXPECT_EQ prints the whole tree.
std::string Text(const QStringList& lines) { return lines.join(u'\n').toStdString(); }
template <typename Paths>
std::string Text(const Paths& paths) {
  QStringList lines(paths.begin(), paths.end());
  return Text(lines);
}

// The tree as indented lines below the root: two blanks per level.
QStringList DumpLines(const TTW_ImportPreviewTree& tree) {
  QStringList lines;
  // Pairs of node index and depth. An explicit stack replaces recursion.
  std::vector<std::pair<int, int>> stack;  // node, depth
  // The root itself is not printed; its children start at depth 0.
  const auto& root = tree.Nodes[TTW_ImportPreviewTree::kRoot].Children;
  // Children are pushed in reverse so the first child is popped first, which gives a pre-order
  // walk in child order.
  for (auto it = root.rbegin(); it != root.rend(); ++it) stack.push_back({*it, 0});
  while (!stack.empty()) {
    const auto [n, depth] = stack.back();
    stack.pop_back();
    // Two spaces of indent per level of depth.
    lines << QString(depth * 2, u' ') + tree.Nodes[std::size_t(n)].Text;
    const auto& children = tree.Nodes[std::size_t(n)].Children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, depth + 1});
  }
  return lines;
}

std::string Dump(const TTW_ImportPreviewTree& tree) { return Text(DumpLines(tree)); }

// Builds expected text in the same newline-joined form that Dump returns.
std::string Lines(std::initializer_list<const char*> texts) {
  QStringList lines;
  for (const char* t : texts) lines << QString::fromUtf8(t);
  return Text(lines);
}

// Adds a progress log, hides check boxes and sets /dest, so every visible picture is imported
// unless a test turns check boxes on.
struct PreviewFixture : ImportPlanningFixture {
  std::vector<int> progress;

  PreviewFixture() {
    observer.ShowCheckBoxes = false;
    observer.SetDestPath(QStringLiteral("/dest"));
  }

  // Rebuilds the destination tree before each preview because the preview reads manager.Folders.
  // Progress is cleared first, so only the latest build's percentages are kept.
  TTW_ImportPreviewTree Build() {
    manager.BuildDestinationTree();
    progress.clear();
    return BuildImportPreviewTreeOf(observer, manager.Folders, lists.VisibleItems(),
                                    [this](int p) { progress.push_back(p); });
  }

  // Sets the minor subject and the file rename option, with "_" between the parts of a file name.
  void SetFileStyle(std::uint8_t RenameOptions, const QString& Minor = QString()) {
    observer.SetMinorSubject(Minor);
    TLG_Shell_FileRenameFormat file = observer.GetFileFormat();
    file.RenameOptions = RenameOptions;
    file.SepMain = QStringLiteral("_");
    observer.SetFileFormat(file);
  }

  // Toggles the per-extension subfolder and whether its name is capitalised.
  void SetTypeFolders(bool On, bool Capitalize) {
    TLG_Shell_FolderRenameFormat f = observer.GetFolderFormat();
    f.AddFileTypeFolder = On;
    f.CapitalizeTypeFolder = Capitalize;
    observer.SetFolderFormat(f);
  }
};

// File dates are all in 2020 and pick mode 15 uses EXIF, so a.jpg and b.cr2 share the day
// 2008-05-03 and c.jpg falls on 2008-06-01. Within a folder, type folders list CR2 before JPG.
TEST(ImportPreviewTree, ShapeFollowsTheFolderAndFileFormats) {
  struct Case {
    const char* name;
    bool divide;
    std::uint8_t folderStyle;  // 0 subject | date, 1 date | subject
    bool typeFolders;
    bool capitalize;
    std::string expected;
  };
  const Case cases[] = {
      {"divided, subject first: two months of one year share subject and year",
       true, 0, false, false,
       Lines({"Trip/", "  2008/", "    05/", "      03/", "        a.jpg", "        b.cr2",
              "    06/", "      01/", "        c.jpg"})},
      {"one folder per destination folder, named as the format names it",
       false, 1, false, false,
       Lines({"2008-05-03_Trip/", "  a.jpg", "  b.cr2", "2008-06-01_Trip/", "  c.jpg"})},
      {"type folders, upper case", false, 0, true, true,
       Lines({"Trip_2008-05-03/", "  CR2/", "    b.cr2", "  JPG/", "    a.jpg",
              "Trip_2008-06-01/", "  JPG/", "    c.jpg"})},
      {"type folders as the extension is spelt", true, 1, true, false,
       Lines({"2008/", "  05/", "    03/", "      Trip/", "        cr2/", "          b.cr2",
              "        jpg/", "          a.jpg", "  06/", "    01/", "      Trip/", "        jpg/",
              "          c.jpg"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewFixture f;
    f.observer.SetDivideTree(c.divide);
    f.SetFolderStyle(c.folderStyle, QStringLiteral("YYYY?MM?DD"), true, 15);
    f.SetTypeFolders(c.typeFolders, c.capitalize);
    f.Add(Day(2020, 1, 1), Day(2008, 5, 3), true, false, QStringLiteral("/in/a.jpg"));
    f.Add(Day(2020, 1, 1), Day(2008, 5, 3, 14), true, false, QStringLiteral("/in/b.cr2"));
    f.Add(Day(2020, 1, 1), Day(2008, 6, 1), true, false, QStringLiteral("/in/c.jpg"));
    const TTW_ImportPreviewTree tree = f.Build();
    // Node 0 is the root, whose text is the destination path without a trailing slash.
    EXPECT_EQ(tree.Nodes[0].Text, QStringLiteral("/dest"));
    EXPECT_EQ(Dump(tree), c.expected);
  }
}

TEST(ImportPreviewTree, DividedTreeAddsEveryPartAfterTheFirstNewOne) {
  // Day 05 exists under month 05; under month 06 the day "05" is new although a node of that
  // name exists elsewhere: once a part is new, the parts after it are new nodes too.
  PreviewFixture f;
  f.observer.SetDivideTree(true);
  // Rename option 1 with an empty subject names the folders by date alone.
  f.SetFolderStyle(1, QStringLiteral("YYYY?MM?DD"), false, 8, QString());
  f.Add(Day(2009, 5, 5), tw::kNoDate, true, false, QStringLiteral("/in/x.jpg"));
  f.Add(Day(2009, 6, 5), tw::kNoDate, true, false, QStringLiteral("/in/y.jpg"));
  // z.jpg's 2010 is a new node, so its 05 and 05 are new as well, even though the 2009 branch
  // already has nodes with those names.
  f.Add(Day(2010, 5, 5), tw::kNoDate, true, false, QStringLiteral("/in/z.jpg"));
  EXPECT_EQ(Dump(f.Build()), Lines({"2009/", "  05/", "    05/", "      x.jpg", "  06/", "    05/",
                                    "      y.jpg", "2010/", "  05/", "    05/", "      z.jpg"}));
}

TEST(ImportPreviewTree, UndividedFoldersOfEqualNameStaySeparateAndAnEmptyNameIsTheRoot) {
  // Grouped by day, named by year: two nodes "2009/"; the run imports both into one folder.
  PreviewFixture f;
  f.observer.SetDivideTree(false);
  // Pick mode 8 groups by day, but the format YYYY names the folder by year alone.
  f.SetFolderStyle(1, QStringLiteral("YYYY"), false, 8, QString());
  f.Add(Day(2009, 5, 5), tw::kNoDate, true, false, QStringLiteral("/in/x.jpg"));
  f.Add(Day(2009, 6, 5), tw::kNoDate, true, false, QStringLiteral("/in/y.jpg"));
  EXPECT_EQ(Dump(f.Build()), Lines({"2009/", "  x.jpg", "2009/", "  y.jpg"}));

  // Folder style "Subject" with no subject: the pictures go into the destination itself.
  PreviewFixture g;
  g.observer.SetDivideTree(false);
  // Rename option 2 with an empty subject and pick mode 0.
  g.SetFolderStyle(2, QStringLiteral("YYYY"), false, 0, QString());
  g.Add(Day(2009, 5, 5), tw::kNoDate, true, false, QStringLiteral("/in/x.jpg"));
  EXPECT_EQ(Dump(g.Build()), Lines({"x.jpg"}));
}

// Rename option 3 with minor subject "Desc" numbers files as Desc_N. The ten May pictures must run
// 1..10 with 10 after 9, which plain text order (10 before 2) would not give. June starts again at
// 1.
TEST(ImportPreviewTree, SerialsRestartInEveryFolderAndSortNaturally) {
  PreviewFixture f;
  f.observer.SetDivideTree(false);
  f.SetFolderStyle(1, QStringLiteral("MM"), false, 8, QString());
  f.SetFileStyle(3, QStringLiteral("Desc"));
  // Hours 1..10 on one day give the ten pictures a distinct time order.
  for (int i = 0; i < 10; ++i) f.Add(Day(2009, 5, 5, 1 + i), tw::kNoDate, true, false);
  f.Add(Day(2009, 6, 5), tw::kNoDate, true, false);
  const std::string lines = Dump(f.Build());
  EXPECT_EQ(lines, Lines({"05/", "  Desc_1.jpg", "  Desc_2.jpg", "  Desc_3.jpg", "  Desc_4.jpg",
                          "  Desc_5.jpg", "  Desc_6.jpg", "  Desc_7.jpg", "  Desc_8.jpg",
                          "  Desc_9.jpg", "  Desc_10.jpg", "06/", "  Desc_1.jpg"}));
}

TEST(ImportPreviewTree, PicturesNamedAlikeInOneFolderAreNamedApartAsTheRunNamesThem) {
  {
    SCOPED_TRACE("a burst: three pictures of one second under date names");
    PreviewFixture f;
    f.observer.SetDivideTree(false);
    f.SetFolderStyle(1, QStringLiteral("YYYY"), false, 8, QString());
    // File option 1 with the date format YYYYMMDD and no time gives every picture on 2009-05-05
    // the same base name.
    f.SetFileStyle(1, QString());
    TLG_Shell_FileRenameFormat file = f.observer.GetFileFormat();
    file.DateFormat = QStringLiteral("YYYYMMDD");
    file.TimeFormat = QString();
    file.UseExif = false;
    f.observer.SetFileFormat(file);
    for (int i = 0; i < 3; ++i) f.Add(Day(2009, 5, 5), tw::kNoDate, true, false);
    f.Add(Day(2009, 5, 5), tw::kNoDate, true, false, QStringLiteral("/in/x.png"));
    // The first jpg and the png keep the plain name because their extensions differ; the later
    // jpgs get _1 and _2. The "." sorts before the "_", so the plain names come first.
    EXPECT_EQ(Dump(f.Build()), Lines({"2009/", "  20090505.jpg", "  20090505.png",
                                      "  20090505_1.jpg", "  20090505_2.jpg"}));
  }
  {
    // Two day nodes named 2009 become one folder on disk, so the second Desc_1 is shown as
    // Desc_1_1, which is the name the run writes.
    SCOPED_TRACE("serials of two day nodes that are one year folder on disk");
    PreviewFixture f;
    f.observer.SetDivideTree(false);
    f.SetFolderStyle(1, QStringLiteral("YYYY"), false, 8, QString());
    f.SetFileStyle(3, QStringLiteral("Desc"));
    f.Add(Day(2009, 5, 5), tw::kNoDate, true, false);
    f.Add(Day(2009, 6, 5), tw::kNoDate, true, false);
    EXPECT_EQ(Dump(f.Build()), Lines({"2009/", "  Desc_1.jpg", "2009/", "  Desc_1_1.jpg"}));
  }
}

TEST(ImportPreviewTree, ProgressOncePerFolderNodeTiesToEven) {
  // Eight days; with check boxes shown the unchecked picture's day still counts as a node.
  PreviewFixture f;
  f.observer.ShowCheckBoxes = true;
  f.SetFolderStyle(1, QStringLiteral("YYYY?MM?DD"), false, 8, QString());
  for (int d = 1; d <= 8; ++d) f.Add(Day(2009, 5, d), tw::kNoDate, true, d != 3);
  const TTW_ImportPreviewTree tree = f.Build();
  EXPECT_EQ(f.progress, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
  // Seven pictures: the unchecked day-3 picture has a folder node but no picture node.
  EXPECT_EQ(tree.PictureCount(), 7);

  // Unlike the plan's progress, which starts at 100, the preview's progress runs up to 100: 1 of 3
  // gives 33.3 → 33, and n = 0 gives 100.
  const struct { int i, n, percent; } cases[] = {{0, 1, 100}, {0, 3, 33}, {1, 3, 67}, {0, 0, 100}};
  for (const auto& c : cases) EXPECT_EQ(PreviewProgressPercent(c.i, c.n), c.percent);
}

TEST(ImportPreviewTree, ExpansionAndSelectionOfAFreshTree) {
  PreviewFixture f;
  f.observer.SetDivideTree(true);
  f.SetFolderStyle(0, QStringLiteral("YYYY?MM?DD"), false, 8);
  f.Add(Day(2008, 5, 3), tw::kNoDate, true, false, QStringLiteral("/in/a.jpg"));
  f.Add(Day(2008, 6, 1), tw::kNoDate, true, false, QStringLiteral("/in/c.jpg"));
  f.Add(Day(2009, 1, 1), tw::kNoDate, true, false, QStringLiteral("/in/d.jpg"));
  const TTW_ImportPreviewTree tree = f.Build();
  QStringList openedPaths;
  for (const int n : tree.NodesToExpand()) openedPaths << tree.PathOf(n);
  // Sorted before comparing, since only the set of expanded nodes is checked, not their order.
  openedPaths.sort();
  const std::string opened = Text(openedPaths);
  // Root, "Trip/", and all of its first child "2008/"; not "2009/".
  EXPECT_EQ(opened, Lines({"/dest", "/dest/Trip/", "/dest/Trip/2008/", "/dest/Trip/2008/05/",
                           "/dest/Trip/2008/05/03/", "/dest/Trip/2008/06/",
                           "/dest/Trip/2008/06/01/"}));
  // The first child of the root is selected.
  EXPECT_EQ(tree.PathOf(tree.InitialSelection()), QStringLiteral("/dest/Trip/"));
  EXPECT_EQ(tree.PathOf(tree.FindPictureNode(QStringLiteral("/in/c.jpg"))),
            QStringLiteral("/dest/Trip/2008/06/01/c.jpg"));
  // A source path with no picture node gives -1.
  EXPECT_EQ(tree.FindPictureNode(QStringLiteral("/in/gone.jpg")), -1);
}

// With check boxes shown and the only picture unchecked, the tree is the root alone. It has no
// selection (-1) and nothing to expand.
TEST(ImportPreviewTree, NothingToImportShowsTheRootAlone) {
  PreviewFixture f;
  f.observer.ShowCheckBoxes = true;
  f.SetFolderStyle(1, QStringLiteral("YYYY"), false, 8);
  f.Add(Day(2009, 5, 5), tw::kNoDate, true, false);  // not checked
  const TTW_ImportPreviewTree tree = f.Build();
  ASSERT_EQ(tree.Nodes.size(), 1u);
  EXPECT_EQ(tree.InitialSelection(), -1);
  EXPECT_TRUE(tree.NodesToExpand().empty());
}

TEST(ImportPreviewTree, FileWhoseIndexNoLongerNamesAVisibleItemIsLeftOut) {
  PreviewFixture f;
  f.SetFolderStyle(1, QStringLiteral("YYYY"), false, 8);
  f.Add(Day(2009, 5, 5), tw::kNoDate, true, false, QStringLiteral("/in/a.jpg"));
  f.Add(Day(2009, 5, 5), tw::kNoDate, true, false, QStringLiteral("/in/b.jpg"));
  f.Build();
  // After a normal build, the second file is pointed at index 99, beyond the two visible items,
  // and the preview is rebuilt from the altered folders without rebuilding the destination tree.
  f.manager.Folders[0].Files[1].Index = 99;
  const TTW_ImportPreviewTree tree = BuildImportPreviewTreeOf(
      f.observer, f.manager.Folders, f.lists.VisibleItems(), {});
  EXPECT_EQ(Dump(tree), Lines({"2009/", "  Trip/", "    a.jpg"}));
}

// The caption says whether the file format uses EXIF dates, and with Filter.Type 3 it adds the
// filter note.
TEST(ImportPreviewTree, CaptionTellsTheDateSourceAndTheFilter) {
  PreviewFixture f;
  TLG_Shell_FileRenameFormat file = f.observer.GetFileFormat();
  file.UseExif = false;
  f.observer.SetFileFormat(file);
  EXPECT_EQ(ImportPreviewCaption(f.observer), QStringLiteral("Preview: |Exif Dates are disabled|"));
  file.UseExif = true;
  f.observer.SetFileFormat(file);
  f.observer.Filter.Type = 3;
  EXPECT_EQ(ImportPreviewCaption(f.observer),
            QStringLiteral("Preview: |Exif Dates are enabled| |Filter Enabled|"));
}

// ---- The preview against a real import ---------------------------------------------------------

// The grid stand-in as the planning's item source.
class GridImportItems : public TTW_ImportItems {
 public:
  // Holds a reference to the grid, so the grid must outlive this object.
  explicit GridImportItems(const FakeItemGrid& grid) : grid_(grid) {}
  // Counts items by probing AllItemAt from index 0 until it returns nothing.
  int ItemCount() const override {
    int count = 0;
    while (grid_.AllItemAt(count)) ++count;
    return count;
  }
  const QList<TThumbEx*>& VisibleItems() const override { return grid_.VisibleItems(); }
  const QList<TThumbEx*>& CheckedItems() const override { return grid_.CheckedItems(); }

 private:
  const FakeItemGrid& grid_;
};

// Collects every file path under root, hidden files and subfolders included; the std::set keeps
// the paths sorted.
std::set<QString> FilesUnder(const QString& root) {
  std::set<QString> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files.insert(it.next());
  return files;
}

// For each case, real files are written, the preview is built, and then the planned import copies
// them into a temporary folder. The files on disk must match the previewed paths exactly.
TEST(ImportPreviewTree, ShowsExactlyWhatTheImportWrites) {
  struct Case {
    const char* name;
    std::uint8_t folderStyle;
    const char* dateFormat;
    std::uint8_t pickMode;
    bool divide;
    bool typeFolders;
    std::uint8_t fileStyle;  // 0 subject | date-time, 2 name kept, 3 serial
    bool checkBoxes;
    int minimumYear = 1970;  // EXIF dates before it name nothing
    std::uint8_t capitalize = 0;  // the file names' capitalisation option
    bool capitalizeTypeFolder = true;
  };
  const Case cases[] = {
      {"divided by EXIF day, date-time names", 0, "YYYY?MM?DD", 15, true, false, 0, false},
      {"joined by file month, serials, type folders", 1, "YYYY?MM", 7, false, true, 3, true},
      {"one subject folder, serials", 2, "YYYY", 0, true, false, 3, true},
      {"divided by year, names kept, type folders", 1, "YYYY", 4, true, true, 2, false},
      {"EXIF dates of 2007 too early to count", 0, "YYYY?MM", 7, true, false, 0, false, 2008},
      {"names and extensions lower case, type folders as they are", 1, "YYYY?MM", 14, true, true,
       0, false, 1970, 4, false},
      {"names upper case, serials", 0, "YYYY", 11, false, false, 3, true, 1970, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir in, out;
    ASSERT_TRUE(in.isValid() && out.isValid());
    ImportPlanningFixture f;
    FakeItemGrid grid;
    GridImportItems items(grid);
    // The grid replaces the fixture's item lists as the source the destination tree is built from.
    f.manager.Browser = &items;
    f.observer.ShowCheckBoxes = c.checkBoxes;
    f.observer.SetDestPath(out.path());
    f.observer.SetDivideTree(c.divide);
    f.observer.SetMinorSubject(QStringLiteral("Desc"));
    // The minimum year is set on the engine's parameters before any tree or plan is built.
    f.engine.Params.MinimumYear = c.minimumYear;
    f.SetFolderStyle(c.folderStyle, QString::fromUtf8(c.dateFormat), true, c.pickMode);
    TLG_Shell_FolderRenameFormat folder = f.observer.GetFolderFormat();
    folder.AddFileTypeFolder = c.typeFolders;
    folder.CapitalizeTypeFolder = c.capitalizeTypeFolder;
    f.observer.SetFolderFormat(folder);
    TLG_Shell_FileRenameFormat file = f.observer.GetFileFormat();
    file.RenameOptions = c.fileStyle;
    file.SepMain = QStringLiteral("_");
    file.DateFormat = QStringLiteral("YYYY?MM?DD");
    file.TimeFormat = QStringLiteral("HH?NN?SS");
    file.SepDate = file.SepTime = QStringLiteral("-");
    file.UseExif = true;
    file.CapitalizeOptions = c.capitalize;
    f.observer.SetFileFormat(file);
    // Mode 1 copies, so the source files in the temporary input folder stay in place.
    f.observer.ImportMode = 1;  // copy

    // Pictures over two years and three months, in date order as the grid shows them; some
    // without EXIF date, one hidden by the filter, some unchecked.
    const struct { const char* name; TDateTime file, exif; bool checked, visible; } pictures[] = {
        {"IMG_0001.JPG", Day(2021, 1, 1), Day(2007, 3, 4, 9), true, true},
        {"IMG_0002.CR2", Day(2021, 1, 1), Day(2007, 3, 4, 10), true, true},
        {"IMG_0003.JPG", Day(2021, 1, 1), Day(2007, 3, 4, 11), false, true},
        {"IMG_0004.JPG", Day(2007, 3, 20), tw::kNoDate, true, true},
        {"IMG_0005.JPG", Day(2021, 1, 1), Day(2007, 5, 1, 8), true, false},
        {"IMG_0006.JPG", Day(2021, 1, 1), Day(2007, 5, 1, 9), true, true},
        {"IMG_0009.JPG", Day(2021, 1, 1), Day(2008, 5, 1, 9), true, true},
        {"IMG_0010.JPG", Day(2021, 1, 1), Day(2008, 5, 1, 10), true, true},
    };
    for (const auto& p : pictures) {
      const QString path = in.filePath(QString::fromUtf8(p.name));
      QFile bytes(path);
      ASSERT_TRUE(bytes.open(QIODevice::WriteOnly));
      // Each file holds its own name as content, so no two files hold the same bytes.
      bytes.write(QByteArray(p.name));
      bytes.close();
      // Items enter the grid in array order, which is their date order.
      TThumbEx* item = grid.AddFileItem(path);
      item->FileDate = p.file;
      item->ExifFileDate = p.exif;
      if (p.checked) grid.Check(item);
      if (!p.visible) grid.Hide(item);
    }

    // The processor keeps its factory formats and minimum year: the run itself must hand it
    // the confirmed ones, and the group date of each folder.
    TLumigridShellProcessor shell(&grid);
    f.manager.BuildDestinationTree();
    const TTW_ImportPreviewTree tree = BuildImportPreviewTreeOf(
        f.observer, f.manager.Folders, grid.VisibleItems(), {});
    std::multiset<QString> previewed;  // a name shown twice would be a file the run cannot write
    // Each picture node's path is cleaned so its spelling matches the paths the directory iterator
    // returns.
    for (std::size_t n = 0; n < tree.Nodes.size(); ++n)
      if (tree.Nodes[n].IsPicture()) previewed.insert(QDir::cleanPath(tree.PathOf(int(n))));
    ASSERT_FALSE(previewed.empty());

    // The run, as the window starts it after the confirmation.
    const TTW_ImportPlan plan = BuildImportPlan(f.observer, f.manager.Folders);
    ASSERT_TRUE(plan.Problem.isEmpty());
    TTW_UndoRecord undo;
    TTW_ImportRun run(f.observer, shell, undo, f.prompter);
    // Runs every step of the plan, with the prompter in place of any dialogs.
    const TTW_ImportRunResult result = run.Execute(plan);
    EXPECT_EQ(result.Failed(), 0) << result.Message.toStdString();
    // The run must copy exactly as many files as the preview shows.
    EXPECT_EQ(result.Imported(), int(previewed.size()));
    // Both sides are sorted, so a name previewed twice shows up as an extra line that no file on
    // disk matches.
    EXPECT_EQ(Text(FilesUnder(out.path())), Text(previewed));
  }
}

}  // namespace
