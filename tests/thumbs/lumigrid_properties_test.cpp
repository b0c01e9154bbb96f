// The grid's properties and their side effects, custom formats, the cache settings, sorting and
// the file mask, and filling the grid from files without the background loader.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "lumigrid_test_support.h"
#include "thumbs/ui/lumigrid_fill_folder.h"

namespace {

using gridtest::MakeGrid;

// A grid built directly rather than through MakeGrid, so these are the values before any helper
// adjusts it.
TEST(LumigridProperties, DefaultsOfANewGrid) {
  TLumigrid grid;
  EXPECT_EQ(grid.ThumbSize(), 100);
  EXPECT_EQ(grid.Buffer_ThumbSize(), 100);
  EXPECT_EQ(grid.ThumbsFrameSize(), 10);
  EXPECT_EQ(grid.ThumbsSpacing(), 6);
  EXPECT_EQ(grid.ThumbsFrameColor(), QColor(0, 128, 255));
  EXPECT_EQ(grid.ThumbsFrameSelectedColor(), QColor(255, 127, 0));
  EXPECT_EQ(grid.BackgroundColor(), QColor(255, 255, 255));
  EXPECT_EQ(grid.Filter(), QStringLiteral("*.*"));
  EXPECT_EQ(grid.SortType(), stNameA);
  EXPECT_EQ(grid.BrowsingOrientation(), lgo_vert);
  EXPECT_EQ(grid.ThumbCaption_Settings(), kDefaultThumbCaptionSettings);
  EXPECT_EQ(grid.DBTableName(), QStringLiteral("LGthumbs"));
  EXPECT_TRUE(grid.DBLocation().isEmpty()) << "no cache location until one is given";
  EXPECT_FALSE(grid.MultiSelect() || grid.ShowCaptions() || grid.ShowCheckBoxes() ||
               grid.ShowRotateButtons() || grid.ShowInfoButton() || grid.Enable_MoveThumbs);
  EXPECT_EQ(grid.AnchorIndex(), -1);
  EXPECT_EQ(grid.RangeStart, -1);
  EXPECT_EQ(grid.ButtonBitmaps().CheckYes.size(), QSize(13, 13));
  EXPECT_EQ(grid.ButtonBitmaps().InfoBox.size(), QSize(12, 15));
  EXPECT_EQ(grid.ButtonBitmaps().RotateButtons.size(), QSize(120, 20));
  EXPECT_EQ(grid.ButtonBitmaps().CheckNo.pixelColor(0, 0).alpha(), 0) << "magenta rim is see-through";
}

// With one selection, turning multi-select off keeps it; with three, it drops them all, so the
// expected count is 1 or 0.
TEST(LumigridProperties, MultiSelectOffKeepsASingleSelectionOnly) {
  for (int selected : {1, 3}) {
    auto grid = MakeGrid(5);
    grid->SetMultiSelect(true);
    for (int i = 0; i < selected; ++i) grid->SelectItem(i);
    grid->SetMultiSelect(false);
    EXPECT_EQ(grid->SelectedCount(), selected == 1 ? 1 : 0) << selected;
  }
}

// Setting the values the grid already holds must keep the five items; only a real change empties
// the items and BrowsedFolders.
TEST(LumigridProperties, BufferSizeAndResampleChangesEmptyTheGridOnlyOnAChange) {
  auto grid = MakeGrid(5);
  grid->BrowsedFolders << QStringLiteral("/pics/");
  grid->SetBuffer_ThumbSize(100);
  grid->SetResampleMethod(tw::ResampleFilter::Lanczos3);
  EXPECT_EQ(grid->ItemCount(), 5) << "same values: nothing happens";
  grid->SetBuffer_ThumbSize(160);
  EXPECT_EQ(grid->ItemCount(), 0);
  EXPECT_TRUE(grid->BrowsedFolders.isEmpty());
  for (int i = 0; i < 3; ++i) gridtest::NameItem(*grid->AddItem(true, false), i);
  EXPECT_EQ(grid->GetItem(0)->Buffer_ThumbSize, 160) << "new items take the new size";
  grid->SetResampleMethod(tw::ResampleFilter::Bilinear);
  EXPECT_EQ(grid->ItemCount(), 0);
}

// ItemWidth is thumb 80 plus twice frame 2, so 84; the cell adds twice the spacing of 6, so 84 +
// 12 = 96.
TEST(LumigridProperties, AppearanceSettersReachEveryItemAndTheTemplate) {
  auto grid = MakeGrid(3);
  grid->SetThumbSize(80);
  grid->SetThumbsFrameSize(2);
  grid->SetThumbsBackSelectedColor(QColor(1, 2, 3));
  grid->SetShowCheckBoxes(true);
  for (TThumbEx* item : grid->Lists().AllItems()) {
    EXPECT_EQ(item->ThumbSize, 80);
    EXPECT_EQ(item->FrameSize, 2);
    EXPECT_EQ(item->ItemWidth, 84);
    EXPECT_EQ(item->BackSelectedColor, QColor(1, 2, 3));
    EXPECT_EQ(item->BackColor, QColor(255, 255, 255)) << "only the selected back colour";
    EXPECT_TRUE(item->Shows(sfCheckBox));
  }
  EXPECT_EQ(grid->CellWidth(), 84 + 12);
  // An item added after the setters takes its settings from the grid's template, not from the
  // existing items.
  TThumbEx* added = grid->AddItem(true, false);
  EXPECT_EQ(added->ThumbSize, 80);
  EXPECT_TRUE(added->Shows(sfCheckBox));
  // Of the six colours, the check shows the sixth becomes FrameSelectedColor and the third
  // CaptionFontColor.
  grid->SetThumbColors(Qt::black, Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan);
  EXPECT_EQ(grid->GetItem(0)->FrameSelectedColor, QColor(Qt::cyan));
  EXPECT_EQ(grid->GetItem(0)->CaptionFontColor, QColor(Qt::green));
}

TEST(LumigridProperties, SortTypeSortsAlsoWhenUnchangedAndSortsAreStable) {
  // Item i is named img(105 - i) with size (i / 2) * 10, so all-items order starts as 105..100
  // with sizes 0 0 10 10 20 20.
  auto grid = MakeGrid(6);
  // Names in reverse, sizes in pairs.
  for (int i = 0; i < 6; ++i) {
    TThumbEx* item = grid->GetItem(i);
    item->SetFileName(QStringLiteral("/pics/img%1.jpg").arg(105 - i));
    item->FileSize = (i / 2) * 10;
  }
  // stNameA is already the grid's sort type, yet the call still sorts the reversed names into
  // 100..105.
  grid->SetSortType(stNameA);
  EXPECT_EQ(gridtest::AllOrder(*grid), (QList<int>{100, 101, 102, 103, 104, 105}));
  EXPECT_TRUE(grid->Sorted());
  grid->SetSortType(stSizeD);  // sizes 20 20 10 10 0 0 by name order 100..105 reversed
  EXPECT_EQ(gridtest::AllOrder(*grid), (QList<int>{100, 101, 102, 103, 104, 105}));
  // Ascending puts the size-0 pair 104, 105 first; each tied pair keeps its name order, which
  // shows the sort is stable.
  grid->SetSortType(stSizeA);
  EXPECT_EQ(gridtest::AllOrder(*grid), (QList<int>{104, 105, 102, 103, 100, 101}));
  // CheckInvariants returns an empty string when the all-items and visible lists agree.
  EXPECT_EQ(grid->Lists().CheckInvariants(), QString()) << "the visible list follows the sort";
}

// With an item selected the sort only scrolls to the anchor; the grid must still be drawn in
// the new order (here nothing scrolls: every item fits).
TEST(LumigridProperties, SortWithASelectionDrawsTheNewOrder) {
  auto grid = MakeGrid(3);
  grid->SetSortType(stNameA);
  grid->SelectItem(1);
  const QPoint first = gridtest::Centre(*grid, 0);
  const QColor firstBefore = grid->BackBuffer().pixelColor(first);
  const QColor lastBefore = grid->BackBuffer().pixelColor(gridtest::Centre(*grid, 2));
  // The two cells must differ, or the check after the sort could not tell the old order from the
  // new.
  ASSERT_NE(firstBefore, lastBefore);
  grid->SetSortType(stNameD);
  ASSERT_EQ(gridtest::AllOrder(*grid), (QList<int>{2, 1, 0}));
  // After sorting descending, cell 0 must show what cell 2 showed, proving the buffer was redrawn
  // even though nothing scrolled.
  EXPECT_EQ(grid->BackBuffer().pixelColor(first), lastBefore) << "the old order is still shown";
}

// Item 1 becomes a.png and item 4 b.NEF; "*.jpg" hides both, leaving 4 visible out of 6.
TEST(LumigridProperties, FilterMaskHidesAndUnselectsAndAllShowsAgain) {
  auto grid = MakeGrid(6);
  grid->SetMultiSelect(true);
  grid->GetItem(1)->SetFileName(QStringLiteral("/pics/a.png"));
  grid->GetItem(4)->SetFileName(QStringLiteral("/pics/b.NEF"));
  grid->SelectItem(1);
  grid->SelectItem(3);
  grid->SetFilter(QStringLiteral("*.jpg"));
  EXPECT_EQ(grid->VisibleCount(), 4);
  EXPECT_FALSE(grid->GetItem(1)->Selected);
  // Item 3 was selected last; with item 1 hidden before it, its visible index drops from 3 to 2.
  EXPECT_EQ(grid->AnchorIndex(), 2) << "item 3 is the anchor, now at visible index 2";
  grid->SetFilter(QStringLiteral("[RAW FILES]"));
  // Only b.NEF passes the raw-files mask.
  EXPECT_EQ(grid->VisibleCount(), 1);
  grid->SetFilter(QStringLiteral("*.*"));
  EXPECT_EQ(grid->VisibleCount(), 6);
  EXPECT_EQ(grid->Lists().CheckInvariants(), QString());
}

// Extensions match with or without the dot and in any case; of two formats for one extension, the
// first one added supplies the drawer.
TEST(LumigridProperties, CustomFormatsListedWhenDisabledDrawnOnlyWhenEnabled) {
  TLumigrid grid;
  // Captureless lambdas convert to the plain function pointer that CustomDrawerFor is compared
  // against.
  static auto drawA = [](bool&, QImage&, const QString&, int) { return true; };
  static auto drawB = [](bool&, QImage&, const QString&, int) { return false; };
  TLG_Browser_FileFormat a;
  a.Extension = QStringLiteral("xyz");  // typed without its dot
  a.DrawThumbnail = drawA;
  TLG_Browser_FileFormat b;
  b.Extension = QStringLiteral(".XYZ");
  b.DrawThumbnail = drawB;
  EXPECT_FALSE(grid.IsListedExtension(QStringLiteral(".xyz")));
  grid.AddCustomFormat(a);
  grid.AddCustomFormat(b);
  EXPECT_TRUE(grid.IsListedExtension(QStringLiteral(".xyz")));
  EXPECT_TRUE(grid.IsCustomFormat(QStringLiteral(".XyZ")));
  EXPECT_EQ(grid.CustomDrawerFor(QStringLiteral(".xyz")), nullptr) << "not enabled";
  grid.SetCustomFormatsEnabled(true);
  EXPECT_EQ(grid.CustomDrawerFor(QStringLiteral(".xyz")), TLG_Browser_DrawThumbnailFunc(drawA));
  // Built-in formats are listed and checked as writable apart from custom ones.
  EXPECT_TRUE(grid.IsListedExtension(QStringLiteral(".JPG")));
  EXPECT_FALSE(grid.IsListedExtension(QStringLiteral(".mp4")));
  EXPECT_TRUE(grid.IsWritableExtension(QStringLiteral(".pdf")));
  EXPECT_FALSE(grid.IsWritableExtension(QStringLiteral(".nef")));
  grid.ClearCustomFormats();
  EXPECT_FALSE(grid.IsListedExtension(QStringLiteral(".xyz")));
}

// A refused location or table name leaves the previous value in place.
TEST(LumigridProperties, CacheSettingsRefuseMissingFoldersAndBadTableNames) {
  TLumigrid grid;
  QTemporaryDir dir;
  grid.SetDBLocation(dir.path());
  EXPECT_EQ(grid.DBLocation(), dir.path());
  grid.SetDBLocation(dir.path() + QStringLiteral("/missing"));
  grid.SetDBLocation(QStringLiteral("c:\\"));  // relative on this system
  EXPECT_EQ(grid.DBLocation(), dir.path());
  grid.SetDBTableName(QStringLiteral("LGthumbs2"));
  // Refused names: empty, a space, a semicolon, a path, a quote, and one of 65 characters (six
  // runs of ten plus five).
  for (const char* bad : {"", "a b", "x;drop", "../t", "t\"", "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij12345"}) {
    grid.SetDBTableName(QString::fromLatin1(bad));
    EXPECT_EQ(grid.DBTableName(), QStringLiteral("LGthumbs2")) << bad;
  }
  grid.SetDBActive(true);
  EXPECT_TRUE(grid.DBActive());
}

TEST(LumigridProperties, RemovingTheClickedItemForgetsIt) {
  auto grid = MakeGrid(4);
  // Clicking the centre of cell 2 records it as the clicked item; removing it must reset that
  // pointer to null.
  gridtest::Click(*grid, gridtest::Centre(*grid, 2));
  ASSERT_EQ(grid->ClickedItem(), grid->GetVisibleItem(2));
  grid->RemoveItemAt(2);
  EXPECT_EQ(grid->ClickedItem(), nullptr);
}

TEST(LumigridProperties, GoToIndexScrollsAndSelects) {
  auto grid = MakeGrid(90);
  grid->SetMultiSelect(true);
  grid->SelectItem(0);
  grid->SelectItem(1);
  // Selecting through GoToIndex replaces the earlier selection of 0 and 1 with the one target.
  grid->GoToIndex(1000, true);  // clamped to the last item
  EXPECT_EQ(gridtest::SelectedIndices(*grid), QList<int>{89});
  EXPECT_EQ(grid->LastShownIndex(), 89);
  grid->GoToFile(QStringLiteral("/pics/IMG040.JPG"), true);  // no exact match: case ignored
  EXPECT_EQ(gridtest::SelectedIndices(*grid), QList<int>{40});
}

// The folder holds three real PNGs, a hidden PNG, a text file and c.png containing text bytes.
TEST(LumigridFill, AddFileAndFillFromFolderLoadTheFilesAtOnce) {
  QTemporaryDir dir;
  for (const char* name : {"b.png", "a.png", "notes.txt", ".hidden.png"}) {
    QImage img(64, 48, QImage::Format_RGB888);
    img.fill(Qt::darkGreen);
    if (QByteArray(name).endsWith(".png")) {
      ASSERT_TRUE(img.save(dir.filePath(QString::fromLatin1(name)), "PNG"));
    } else {
      QFile f(dir.filePath(QString::fromLatin1(name)));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("x");
    }
  }
  QFile broken(dir.filePath(QStringLiteral("c.png")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture");
  broken.close();

  auto grid = MakeGrid(0);
  FillGridFromFolder(*grid, dir.path());
  // The text file is skipped by its extension; c.png is kept despite its bad contents.
  ASSERT_EQ(grid->ItemCount(), 4) << "three pictures and the hidden one; not the text file";
  QStringList names;
  for (const TThumbEx* item : grid->Lists().AllItems()) names << item->FileName;
  // ".hidden.png" sorts first because '.' comes before letters.
  EXPECT_EQ(names, (QStringList{".hidden.png", "a.png", "b.png", "c.png"}));
  const TThumbEx* a = grid->GetItem(1);
  EXPECT_TRUE(a->Visible && a->Checked && a->LoadDone);
  EXPECT_EQ(a->Picture_Width, 64);
  EXPECT_FALSE(a->Bitmap.isNull());
  EXPECT_FALSE(grid->GetItem(3)->Bitmap.isNull()) << "a broken picture keeps a placeholder";
  // The folder is recorded as an absolute path with a trailing slash.
  EXPECT_TRUE(grid->BrowsedFolders.contains(QDir(dir.path()).absolutePath() + QLatin1Char('/')));
  // The items arrive in name order, yet the grid does not mark itself as sorted.
  EXPECT_FALSE(grid->Sorted());
  EXPECT_EQ(grid->Lists().CheckInvariants(), QString());
}

}  // namespace

namespace {

TEST(LumigridShell, TheShellProcessorReachesTheGridsLists) {
  auto grid = gridtest::MakeGrid(5);
  grid->SetMultiSelect(true);
  grid->SelectItem(3);
  grid->SelectItem(1);
  QStringList files;
  // Item 3 was selected before item 1, and the files come back in that order, not in list order.
  grid->ShellProcessor()->CollectFiles(files, 1, 2);
  EXPECT_EQ(files, (QStringList{"/pics/img003.jpg", "/pics/img001.jpg"}));
  // Every item is visible here, so the visible index and the all-items index agree.
  EXPECT_EQ(grid->AllItemsIndexOf(grid->GetVisibleItem(4)), 4);
  EXPECT_EQ(grid->ShellProcessor()->Browser, grid.get());
}

}  // namespace

namespace {

TEST(LumigridInfo, ARenameUpdatesTheItemsOfThatExactName) {
  auto grid = gridtest::MakeGrid(3);
  grid->GetItem(0)->SetFileName(QStringLiteral("/pics/A.jpg"));
  grid->GetItem(1)->SetFileName(QStringLiteral("/pics/a.jpg"));
  // The first rename matches only the item with the exact name; "/pics/A.jpg" stays.
  grid->InfoFileRenamed(QStringLiteral("/pics/a.jpg"), QStringLiteral("/pics/b.jpg"));
  EXPECT_EQ(grid->GetItem(0)->FileName_Full, QStringLiteral("/pics/A.jpg"));
  EXPECT_EQ(grid->GetItem(1)->FileName_Full, QStringLiteral("/pics/b.jpg"));
  EXPECT_EQ(grid->GetItem(1)->FileName, QStringLiteral("b.jpg"));
  // No exact match exists, so the item matching with case ignored is renamed.
  grid->InfoFileRenamed(QStringLiteral("/PICS/a.JPG"), QStringLiteral("/pics/c.jpg"));
  EXPECT_EQ(grid->GetItem(0)->FileName_Full, QStringLiteral("/pics/c.jpg")) << "no exact match";
}

}  // namespace

namespace {

// "/PICS/" differs from the browsed "/pics/" only by case and is still removed; the device item on
// /card stays although outside.
TEST(LumigridItems, RemoveItemsOutsideBrowsedFoldersKeepsDevicePicturesAndExactFolders) {
  auto grid = gridtest::MakeGrid(5);
  grid->BrowsedFolders = {QStringLiteral("/pics/")};
  grid->GetItem(1)->SetFileName(QStringLiteral("/other/x.jpg"));
  grid->GetItem(2)->SetFileName(QStringLiteral("/PICS/y.jpg"));  // another folder on Linux
  grid->GetItem(3)->SetFileName(QStringLiteral("/card/z.jpg"));
  grid->GetItem(3)->IsDeviceItem = true;
  grid->RemoveItemsOutsideBrowsedFolders();
  QStringList names;
  for (const TThumbEx* item : grid->Lists().AllItems()) names << item->FileName_Full;
  EXPECT_EQ(names, (QStringList{"/pics/img000.jpg", "/card/z.jpg", "/pics/img004.jpg"}));
  EXPECT_EQ(grid->Lists().CheckInvariants(), QString());
}

TEST(LumigridItems, RepaintingListOperationsKeepTheListsInStep) {
  auto grid = gridtest::MakeGrid(8);
  grid->SetMultiSelect(true);
  grid->SelectAll();
  EXPECT_EQ(grid->SelectedCount(), 8);
  grid->CheckAll(true);
  grid->SetAllRotations(rotClockwise);
  EXPECT_EQ(grid->RotationMarkedCount(), 8);
  grid->SelectNone();
  EXPECT_EQ(grid->SelectedCount(), 0);
  EXPECT_EQ(grid->AnchorIndex(), -1);
  grid->GetItem(2)->SetChecked(false);
  // Only item 2 was unchecked, so it alone survives and keeps its rotation mark.
  grid->RemoveCheckedItems();
  EXPECT_EQ(grid->ItemCount(), 1);
  EXPECT_EQ(grid->RotationMarkedCount(), 1);
  grid->ClearItems(false);
  // ClearItems must leave no count behind in any list.
  EXPECT_EQ(grid->ItemCount() + grid->CheckedCount() + grid->RotationMarkedCount(), 0);
  EXPECT_EQ(grid->Lists().CheckInvariants(), QString());
}

}  // namespace
