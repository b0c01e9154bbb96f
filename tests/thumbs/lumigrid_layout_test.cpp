// Layout arithmetic as tables, then the widget: scroll bar appearing and disappearing, the back
// buffer, scrolling to the end, and that only the cells in view are drawn.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStyle>

#include "lumigrid_test_support.h"
#include "thumbs/core/lumigrid_layout_math.h"

namespace {

using gridtest::MakeGrid;

TLumigridLayoutInput Input(TLG_Browser_Orientation O, qint64 Count, int W, int H, bool Bar,
                           int Pos = 0, int Min = 0, int Max = 1) {
  TLumigridLayoutInput in;
  in.Orientation = O;
  in.Count = Count;
  in.GridWidth = W;
  in.GridHeight = H;
  in.BarExtent = 17;
  in.BarVisible = Bar;
  in.ItemWidth = 120;
  in.ItemHeight = 120;
  in.Spacing = 6;
  in.BarPosition = Pos;
  in.BarMin = Min;
  in.BarMax = Max;
  return in;
}

TEST(LumigridLayoutMath, LayoutTable) {
  struct Case {
    const char* Name;
    TLumigridLayoutInput In;
    int BufW, BufH;
    qint64 Cols, Rows;
    int LeftMargin;
    qint64 MaxOffset, Extent, Offset, FirstShown, LastShown;
  };
  const Case cases[] = {
      {"ten items, three columns", Input(lgo_vert, 10, 420, 600, false), 420, 600, 3, 4, 12, 1, 528,
       0, 0, 9},
      {"narrower than a cell", Input(lgo_vert, 5, 100, 300, false), 100, 300, 1, 5, -16, 360, 660, 0,
       0, 2},
      {"fewer items than columns", Input(lgo_vert, 2, 600, 300, false), 600, 300, 2, 1, 168, 1, 132,
       0, 0, 1},
      {"horizontal row", Input(lgo_horz, 10, 420, 600, true), 420, 132, 10, 1, 0, 900, 1320, 0, 0,
       3},
      {"horizontal, scrolled half", Input(lgo_horz, 10, 420, 600, true, 50, 0, 100), 420, 132, 10,
       1, 0, 900, 1320, 660, 5, 8},
      {"100,000 items, middle", Input(lgo_vert, 100000, 420, 600, true, 300, 17, 583), 403, 600, 3,
       33334, 3, 4399488, 4400088, 2200044, 50001, 50015},
      {"empty", Input(lgo_vert, 0, 420, 600, false), 420, 600, 1, 0, 144, 1, 1, 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TLumigridLayout L = ComputeGridLayout(c.In);
    EXPECT_EQ(L.BufferWidth, c.BufW);
    EXPECT_EQ(L.BufferHeight, c.BufH);
    EXPECT_EQ(L.CellWidth, 132);
    EXPECT_EQ(L.ColCount, c.Cols);
    EXPECT_EQ(L.RowCount, c.Rows);
    EXPECT_EQ(L.LeftMargin, c.LeftMargin);
    EXPECT_EQ(L.MaxOffset, c.MaxOffset);
    EXPECT_EQ(L.ContentExtent, c.Extent);
    EXPECT_EQ(L.Offset, c.Offset);
    EXPECT_EQ(L.FirstShownIndex, c.FirstShown);
    EXPECT_EQ(L.LastShownIndex, c.LastShown);
  }
}

TEST(LumigridLayoutMath, IndexAtTable) {
  const TLumigridLayout L = ComputeGridLayout(Input(lgo_vert, 10, 420, 600, false));
  struct Case {
    int X, Y;
    qint64 Index;
  };
  const Case cases[] = {
      {17, 5, 0},                     // first cell
      {5, 5, 0},                      // left of the columns by less than a cell
      {-128, 5, -1},                  // by more than a cell
      {12 + 132 + 1, 132 + 1, 4},     // row 1, column 1
      {12 + 3 * 132 + 50, 5, 2},      // right of the last column: clamped to it
      {17, 3 * 132 + 5, 9},           // the last row holds one item
      {12 + 132 + 5, 3 * 132 + 5, -1},  // past the last item
      {17, 10 * 132, 9},              // below the last row: clamped to it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GridIndexAt(L, lgo_vert, 10, c.X, c.Y), c.Index) << c.X << "," << c.Y;
  }
  const TLumigridLayout H = ComputeGridLayout(Input(lgo_horz, 10, 420, 600, true, 50, 0, 100));
  EXPECT_EQ(GridIndexAt(H, lgo_horz, 10, 0, 20), 5) << "offset 660 is the start of cell 5";
  EXPECT_EQ(GridIndexAt(H, lgo_horz, 10, 5000, 20), 9);
  EXPECT_EQ(GridIndexAt(H, lgo_horz, 0, 5, 20), -1);
}

TEST(LumigridLayoutMath, PositionMappingRoundsHalfToEven) {
  EXPECT_EQ(OffsetOfPosition(1, 0, 4, 10), 2);   // 2.5
  EXPECT_EQ(OffsetOfPosition(3, 0, 4, 10), 8);   // 7.5
  EXPECT_EQ(OffsetOfPosition(9, 0, 4, 10), 10);  // past Max: capped at the extent
  EXPECT_EQ(OffsetOfPosition(3, 5, 5, 10), 0);   // no range
  EXPECT_EQ(PositionOfOffset(5, 0, 4, 8), 2);    // 2.5
  EXPECT_EQ(PositionOfOffset(3, 0, 4, 8), 2);    // 1.5
  EXPECT_EQ(PositionOfOffset(0, 17, 583, 1000), 17);
}

TEST(LumigridLayoutMath, BarStepsArePixelDistancesAtAnyItemCount) {
  // Cells of 132 in a 420 x 600 grid with the bar (3 columns); the last case has so many
  // items in one row that one position spans several pixels.
  struct Case {
    TLG_Browser_Orientation Orientation;
    qint64 Count;
    int Tolerance;  // pixels a step may differ from its distance
  };
  const Case cases[] = {{lgo_vert, 50, 0},        {lgo_vert, 2000, 0},
                        {lgo_vert, 100000, 0},    {lgo_horz, 2000, 0},
                        {lgo_horz, 20000000, 3}};
  for (const Case& c : cases) {
    const bool vert = c.Orientation == lgo_vert;
    const TLumigridLayout L = ComputeGridLayout(Input(c.Orientation, c.Count, 420, 600, true));
    const TLumigridBarSetup S = ComputeBarSetup(L, c.Orientation, 17);
    const int view = vert ? L.BufferHeight : L.BufferWidth;
    auto pixels = [&](int Steps) {
      return OffsetOfPosition(S.Min + Steps, S.Min, S.Max, L.ContentExtent);
    };
    const QString name = QStringLiteral("%1 items %2").arg(c.Count).arg(vert ? "down" : "across");
    EXPECT_EQ(S.Min, 17) << qPrintable(name);
    EXPECT_NEAR(pixels(S.SmallStep), 66, c.Tolerance) << qPrintable(name) << ": half a cell";
    EXPECT_NEAR(pixels(S.LargeStep), 132, c.Tolerance) << qPrintable(name) << ": one cell";
    EXPECT_LE(pixels(S.PageSize), view) << qPrintable(name) << ": a page is at most the view";
    EXPECT_GE(pixels(S.PageSize), view - 1 - c.Tolerance) << qPrintable(name);
    EXPECT_LE(qint64(S.Max) - S.Min, kMaxBarRange) << qPrintable(name);
  }
  // A view lower than a cell: no step skips content the user never saw.
  const TLumigridLayout tiny = ComputeGridLayout(Input(lgo_vert, 2000, 420, 50, true));
  const TLumigridBarSetup t = ComputeBarSetup(tiny, lgo_vert, 17);
  EXPECT_EQ(OffsetOfPosition(t.Min + t.SmallStep, t.Min, t.Max, tiny.ContentExtent), 50);
  EXPECT_EQ(OffsetOfPosition(t.Min + t.LargeStep, t.Min, t.Max, tiny.ContentExtent), 50);
}

// ---- The widget --------------------------------------------------------------------------------

TEST(LumigridLayoutWidget, TenItemsInThreeCentredColumnsWithoutScrollBar) {
  auto grid = MakeGrid(10, 420, 600);
  EXPECT_EQ(grid->Layout().ColCount, 3);
  EXPECT_EQ(grid->Layout().RowCount, 4);
  EXPECT_EQ(grid->LeftMargin(), 12);
  EXPECT_FALSE(grid->ScrollBar()->isVisible()) << "4 rows of 132 fit into 600";
  EXPECT_EQ(grid->ItemClientRect(9).left(), grid->ItemClientRect(0).left());
  EXPECT_EQ(grid->ItemClientRect(9).top(), 6 + 3 * 132);
  EXPECT_EQ(grid->ItemClientRect(2).left(), 12 + 6 + 2 * 132);
}

TEST(LumigridLayoutWidget, ScrollBarComesAndGoesWithTheContent) {
  auto grid = MakeGrid(9, 420, 600);
  EXPECT_FALSE(grid->ScrollBar()->isVisible());
  for (int i = 9; i < 20; ++i) gridtest::NameItem(*grid->AddItem(true, false), i);
  grid->Relayout(true);
  ASSERT_TRUE(grid->ScrollBar()->isVisible());
  EXPECT_EQ(grid->Layout().BufferWidth, 420 - grid->ScrollBar()->width());
  grid->ScrollTo(grid->BarSetup().Max);
  EXPECT_GT(grid->Offset(), 0);
  while (grid->VisibleCount() > 9) grid->RemoveItemAt(grid->ItemCount() - 1);
  grid->Relayout(true);
  EXPECT_FALSE(grid->ScrollBar()->isVisible());
  EXPECT_EQ(grid->Offset(), 0) << "the view returns to the top";
}

TEST(LumigridLayoutWidget, ScrollingToTheEndStopsWithTheLastRowAtTheBottom) {
  auto grid = MakeGrid(100, 420, 600);
  grid->ScrollTo(1e9);
  const qint64 stop = grid->PositionOfOffset(double(grid->Layout().MaxOffset));
  EXPECT_EQ(grid->ScrollBar()->value(), stop);
  // Positions are pixels of the bar's track, so the offset lands within one position's worth
  // of content pixels of the largest offset.
  const TLumigridBarSetup& bar = grid->BarSetup();
  const double perPosition = double(grid->Layout().ContentExtent) / (bar.Max - bar.Min);
  EXPECT_NEAR(double(grid->Offset()), double(grid->Layout().MaxOffset), perPosition);
  const QRect last = grid->ItemClientRect(grid->VisibleCount() - 1);
  EXPECT_GT(last.bottom(), grid->Layout().BufferHeight - grid->CellHeight());
  EXPECT_EQ(grid->LastShownIndex(), 99);
}

TEST(LumigridLayoutWidget, OnlyTheCellsInViewAreDrawn) {
  auto grid = MakeGrid(3000, 420, 600);
  // 600 / 132 -> parts of 5 rows (6 when scrolled between rows) of 3 columns.
  EXPECT_LE(grid->LastDrawnCount(), 6 * 3);
  EXPECT_EQ(grid->LastDrawnCount(), grid->LastShownIndex() - grid->FirstShownIndex() + 1);
  grid->ScrollToRow(500);
  // Row 500 starts at the top, give or take the rows one bar position spans.
  EXPECT_NEAR(grid->FirstShownIndex(), 1500, 3 * 2);
  EXPECT_LE(grid->LastDrawnCount(), 6 * 3);
}

// After a drawing, the idle event loop decodes the compact pictures of one page below and one
// above the view (and no further), so that a page scroll draws them without decoding; what a
// prepared item then draws is what it would have drawn from its compact form.
TEST(LumigridLayoutWidget, ThePagesBesideTheViewAreMadeReadyWhileIdle) {
  auto grid = MakeGrid(300, 420, 600);
  QList<QImage> pixels;
  for (int i = 0; i < grid->VisibleCount(); ++i) {
    TThumbEx* item = grid->GetVisibleItem(i);
    const QImage picture = item->Bitmap.Image();
    pixels << DecodeCacheThumbForItem(EncodeCacheThumb(picture));
    item->Bitmap.Set(picture, EncodeCacheThumb(picture));
    item->DropDecoded();
  }
  grid->ScrollToRow(40);
  const int first = grid->FirstShownIndex(), last = grid->LastShownIndex();
  const int shown = last - first + 1;
  ASSERT_GT(first, 2 * shown);
  const auto decoded = [&](int i) { return !grid->GetVisibleItem(i)->NeedsDecodeToDraw(); };
  for (int i = first; i <= last; ++i) EXPECT_TRUE(decoded(i)) << i;  // drawn
  EXPECT_FALSE(decoded(last + 1));  // nothing beside the view yet
  EXPECT_FALSE(decoded(first - 1));

  QElapsedTimer wait;
  wait.start();
  while (!(decoded(last + shown) && decoded(first - shown)) && wait.elapsed() < 5000)
    QApplication::processEvents();
  for (int i = first - shown; i <= last + shown; ++i) EXPECT_TRUE(decoded(i)) << i;
  for (int i : {first - shown - 1, last + shown + 1, 0, grid->VisibleCount() - 1})
    EXPECT_FALSE(decoded(i)) << i;
  for (int i : {first - 1, last + 1, last + shown}) {
    EXPECT_TRUE(grid->GetVisibleItem(i)->Bitmap.Image() == pixels[i]) << i;
  }

  // The next page down is drawn from the prepared pictures and the idle turns move on with it.
  grid->ScrollToRow(40 + shown / 3);
  EXPECT_GE(grid->FirstShownIndex(), last - 3);
  wait.restart();
  const int newLast = grid->LastShownIndex();
  while (!decoded(newLast + shown) && wait.elapsed() < 5000) QApplication::processEvents();
  EXPECT_TRUE(decoded(newLast + shown));
}

TEST(LumigridLayoutWidget, BufferShowsFramesInCellsAndBackgroundBetween) {
  auto grid = MakeGrid(4, 420, 600);
  grid->SetBackgroundColor(QColor(10, 20, 30));
  grid->Relayout(true);
  const QImage& buf = grid->BackBuffer();
  const QRect r0 = grid->ItemClientRect(0);
  EXPECT_EQ(buf.pixelColor(r0.left() + 4, r0.top() + 60), QColor(0, 128, 255)) << "frame";
  EXPECT_EQ(buf.pixelColor(r0.left() - 3, r0.top() + 60), QColor(10, 20, 30)) << "spacing";
  EXPECT_EQ(buf.pixelColor(415, 590), QColor(10, 20, 30));
}

TEST(LumigridLayoutWidget, EmptyGridShowsOnlyTheBackground) {
  auto grid = MakeGrid(30, 420, 600);
  grid->SetBackgroundColor(QColor(1, 2, 3));
  grid->ClearItems(true);
  EXPECT_FALSE(grid->ScrollBar()->isVisible());
  const QImage buf = grid->BackBuffer().convertToFormat(QImage::Format_RGB32);
  QImage expected(buf.size(), QImage::Format_RGB32);
  expected.fill(QColor(1, 2, 3));
  EXPECT_EQ(buf, expected);
}

TEST(LumigridLayoutWidget, RedrawItemUnderUpdateLockDrawsNothing) {
  auto grid = MakeGrid(4, 420, 600);
  const QImage before = grid->BackBuffer().copy();
  grid->GetVisibleItem(0)->Selected = true;  // would draw differently
  grid->BeginUpdate();
  grid->RedrawItem(0, true);
  EXPECT_EQ(grid->BackBuffer(), before);
  grid->EndUpdate();
  grid->RedrawItem(0, true);
  EXPECT_NE(grid->BackBuffer(), before);
  grid->GetVisibleItem(0)->Selected = false;
}

TEST(LumigridLayoutWidget, HorizontalOrientationIsOneRowWithTheBarBelow) {
  auto grid = MakeGrid(10, 420, 300);
  grid->SetBrowsingOrientation(lgo_horz);
  EXPECT_TRUE(grid->ScrollBar()->isVisible());
  EXPECT_EQ(grid->ScrollBar()->orientation(), Qt::Horizontal);
  EXPECT_EQ(grid->Layout().BufferHeight, 132);
  EXPECT_EQ(grid->Layout().RowCount, 1);
  EXPECT_EQ(grid->IndexAt(5 + 132 * 2, 20), 2);
  // Below the one-cell buffer only the background shows.
  grid->SetBackgroundColor(QColor(200, 0, 0));
  grid->Relayout(true);
  const QImage shot = grid->grab().toImage();
  EXPECT_EQ(shot.pixelColor(100, 200), QColor(200, 0, 0));
}

}  // namespace

namespace {

TEST(LumigridLayoutWidget, CustomDrawEventsGetTheVisibleIndexOfEachDrawnItem) {
  auto grid = gridtest::MakeGrid(6);
  grid->GetItem(0)->SetVisible(false);
  QList<int> frames, pictures;
  grid->OnItemCustomDrawFrame = [&](int I, QPainter&, QRect) { frames << I; };
  grid->OnItemCustomDrawPicture = [&](int I, QPainter&, QRect R) {
    pictures << I;
    EXPECT_EQ(R, grid->GetVisibleItem(I)->PictureArea);
  };
  grid->Relayout(true);
  EXPECT_EQ(frames, (QList<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(pictures, frames);
}

}  // namespace

namespace {

// A relayout without drawing (the loader's end of run) that has to make a new buffer, here
// because the scroll bar is tried and hidden again, draws it: the items stay on screen.
TEST(LumigridLayoutWidget, RelayoutWithoutDrawingNeverLeavesABlankBuffer) {
  auto grid = gridtest::MakeGrid(3);
  const QPoint centre = gridtest::Centre(*grid, 1);
  const QColor background = grid->BackgroundColor();
  ASSERT_NE(grid->BackBuffer().pixelColor(centre), background);
  grid->Relayout(false);
  EXPECT_NE(grid->BackBuffer().pixelColor(centre), background);
  grid->resize(grid->width() + 40, grid->height());
  grid->Relayout(false);
  EXPECT_NE(grid->BackBuffer().pixelColor(gridtest::Centre(*grid, 1)), background);
}

}  // namespace
