// A printed page of thumbnails: page size and caption font, the cell geometry, where pictures
// land and at what size, thumbnail reuse against decoding, captions, shadow, abort, and the
// errors for pages too large or too crowded.
#include "thumbs/core/thumbs_print_page.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "common/image_fixtures.h"
#include "platform/datetime.h"
#include "print_fixtures.h"

namespace {

using printfx::Grid;
using printfx::Solid;

const QColor kRed{220, 30, 30}, kGreen{30, 190, 40}, kBlue{30, 60, 220}, kYellow{235, 225, 40},
    kMagenta{200, 40, 200};

bool IsWhite(QRgb p) { return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245; }

// Bounding box of the non-white pixels inside Area.
QRect InkBox(const QImage& page, const QRect& area) {
  int l = INT_MAX, t = INT_MAX, r = -1, b = -1;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (!IsWhite(page.pixel(x, y))) {
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
      }
  return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

QRect CellRect(const TPrintPageGeometry& g, int n, int cols) {
  const int col = n % cols, row = n / cols;
  return QRect(int(g.X0 + col * (g.Side + g.GapX)), int(g.Y0 + row * (g.Side + g.GapY)),
               int(g.Side), int(g.Side));
}

TEST(PrintOptions, TravelAsOneByteEachInDeclaredOrder) {
  TThumbsPrintOptions o;
  o.ShowFileName = true;
  o.DropShadow = true;
  EXPECT_EQ(o.ToUInt32(), 0x01000001u);
  EXPECT_EQ(TThumbsPrintOptions::FromUInt32(0x00010100u),
            (TThumbsPrintOptions{false, true, true, false}));
  EXPECT_EQ(TThumbsPrintOptions::FromUInt32(o.ToUInt32()), o);
  EXPECT_EQ((TThumbsPrintOptions{true, true, true, true}).CaptionLineCount(), 3);
}

TEST(PrintPageSize, PixelsAtDpiAndCaptionPoints) {
  int w = 0, h = 0;
  PrintPageSize(200, 8.5, 11, w, h);
  EXPECT_EQ(QSize(w, h), QSize(1700, 2200));
  PrintPageSize(200, 8.2677, 11.6142, w, h);  // 21 x 29.5 cm
  EXPECT_EQ(QSize(w, h), QSize(1654, 2323));
  // max(round(8 x H / 2000), 8), ties to even.
  const std::vector<std::pair<int, int>> points{{1700, 8}, {2200, 9}, {2125, 8}, {2375, 10},
                                                {2500, 10}, {20000, 80}};
  for (auto [height, pt] : points) EXPECT_EQ(PrintCaptionPoints(height), pt) << height;
}

TEST(PrintPageSize, AbsurdPagesAreRefusedBeforeAllocation) {
  int w = 0, h = 0;
  EXPECT_THROW(PrintPageSize(200, 100, 100, w, h), TPrintError);      // 400 million pixels
  EXPECT_THROW(PrintPageSize(200, 1000, 0.5, w, h), TPrintError);     // a side of 200000
  EXPECT_THROW(PrintPageSize(200, 0, 11, w, h), TPrintError);
  EXPECT_THROW(PrintPageSize(200, -8.5, 11, w, h), TPrintError);
  EXPECT_THROW(PrintPageSize(200, std::nan(""), 11, w, h), TPrintError);
  EXPECT_THROW(PrintPageSize(200, 1e300, 1e300, w, h), TPrintError);
  EXPECT_NO_THROW(PrintPageSize(200, 33.1, 46.8, w, h));  // A0 still prints
}

struct GeometryCase {
  const char* name;
  int w, h;
  std::int64_t rows, cols;
  int captionLines, lineH;
  TPrintPageGeometry expected;  // W, H, FontPoints, LineH, CapH, MarginX/Y, GapX/Y, CellW/H,
                                // Side, X0, Y0
};

class PrintGeometryTable : public testing::TestWithParam<GeometryCase> {};

TEST_P(PrintGeometryTable, MatchesTheLayoutRules) {
  const GeometryCase& c = GetParam();
  EXPECT_EQ(ComputePrintGeometry(c.w, c.h, c.rows, c.cols, c.captionLines, c.lineH), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    At200Dpi, PrintGeometryTable,
    testing::Values(
        // Letter portrait, the dialog's default 8 x 6: gaps and margins 3 % of the side.
        GeometryCase{"Letter8x6", 1700, 2200, 8, 6, 0, 15,
                     {1700, 2200, 9, 15, 0, 51, 66, 51, 66, 215, 192, 192, 121, 68}},
        // Three caption lines: the row gap grows by three lines and the cells shrink.
        GeometryCase{"Letter8x6Captions", 1700, 2200, 8, 6, 3, 15,
                     {1700, 2200, 9, 15, 45, 51, 66, 51, 111, 215, 147, 147, 256, 23}},
        // Landscape 2 x 2: the block sits half a gap left of the centre.
        GeometryCase{"Landscape2x2", 2200, 1700, 2, 2, 0, 15,
                     {2200, 1700, 8, 15, 0, 66, 51, 66, 51, 968, 748, 748, 286, 51}},
        // 3 % of 1750 is 52.5: ties go to the even neighbour (52), of 1850 it is 55.5 (56).
        GeometryCase{"TiesToEven", 1750, 1850, 1, 1, 0, 15,
                     {1750, 1850, 8, 15, 0, 52, 56, 52, 56, 1594, 1682, 1594, 52, 100}},
        // Caption lines taller than the margin would lift the first row off the page
        // (Y0 -36): it starts at the top edge instead.
        GeometryCase{"CaptionsOnASmallPage", 600, 400, 2, 2, 3, 16,
                     {600, 400, 8, 16, 48, 18, 12, 18, 60, 264, 128, 128, 154, 0}},
        // Rows and columns below 1 count as 1.
        GeometryCase{"ZeroRowsAndCols", 1750, 1850, 0, -3, 0, 15,
                     {1750, 1850, 8, 15, 0, 52, 56, 52, 56, 1594, 1682, 1594, 52, 100}},
        // 50 columns on 8.5 inches: the cells would be negative (the caller refuses them).
        GeometryCase{"FiftyColumns", 1700, 2200, 1, 50, 0, 15,
                     {1700, 2200, 9, 15, 0, 51, 66, 51, 66, -20, 2002, -20, 75, 1077}}),
    [](const testing::TestParamInfo<GeometryCase>& i) { return std::string(i.param.name); });

TEST(PrintGeometry, CrowdedOrHugeLayoutsGiveAClearError) {
  const TThumbsPrintOptions none;
  EXPECT_NO_THROW(PrintGeometryFor(200, 8.5, 11, 8, 6, none));
  EXPECT_THROW(PrintGeometryFor(200, 8.5, 11, 1, 50, none), TPrintError);
  EXPECT_THROW(PrintGeometryFor(200, 8.5, 11, 2'000'000'000, 2'000'000'000, none), TPrintError);
  EXPECT_THROW(PrintGeometryFor(200, 100, 100, 8, 6, none), TPrintError);
  try {
    PrintGeometryFor(200, 8.5, 11, 50, 50, none);
    FAIL() << "no error";
  } catch (const TPrintError& e) {
    EXPECT_NE(std::string(e.what()).find("50 rows by 50 columns"), std::string::npos) << e.what();
  }
}

class PrintPageRender : public testing::Test {
 protected:
  void SetUp() override {
    tw::SetFormats(tw::FixedFormats());
    ASSERT_TRUE(dir.isValid());
  }
  QString File(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  Grid grid;
};

TEST_F(PrintPageRender, CellsHoldTheirPicturesFromThumbnailOrFile) {
  // A 3-inch square page of 2 x 2 cells: each cell is 264 pixels, below the 300-pixel
  // thumbnails, so an item's thumbnail serves unless it is turned against its picture or empty.
  TThumbsPrintPage page;
  page.Rows = 2;
  page.Cols = 2;
  page.AddItem(grid.Add(File("a.png"), kRed));
  page.AddItem(grid.Add(File("b.png"), kGreen));
  // Thumbnail turned (portrait for a landscape picture): the file is decoded instead.
  TThumbEx* turned = grid.Add(fixtures::WritePicture(File("c.png"), Solid(640, 480, kBlue)),
                              kMagenta);
  std::swap(turned->BufferWidth, turned->BufferHeight);
  turned->Bitmap = Solid(turned->BufferWidth, turned->BufferHeight, kMagenta);
  // Thumbnail not loaded yet: decoded from the file.
  TThumbEx* unloaded =
      grid.Add(fixtures::WritePicture(File("d.jpg"), Solid(640, 480, kYellow)), kMagenta);
  unloaded->Bitmap = QImage();
  page.AddItem(turned);
  page.AddItem(unloaded);

  QImage bitmap;
  page.Render(bitmap, 200, 3, 3, {});
  ASSERT_EQ(bitmap.size(), QSize(600, 600));
  EXPECT_EQ(bitmap.format(), QImage::Format_RGB888);
  const TPrintPageGeometry g = PrintGeometryFor(200, 3, 3, 2, 2, {});
  ASSERT_EQ(g.Side, 264);
  const QColor expected[] = {kRed, kGreen, kBlue, kYellow};
  for (int n = 0; n < 4; ++n) {
    const QRect cell = CellRect(g, n, 2);
    EXPECT_TRUE(fixtures::Near(bitmap.pixelColor(cell.center()), expected[n], 6))
        << "cell " << n << " shows " << bitmap.pixelColor(cell.center()).name().toStdString();
    // A 4:3 picture fills the cell's width and is centred vertically: 264 x 198.
    EXPECT_EQ(InkBox(bitmap, cell), QRect(cell.left(), cell.top() + 33, 264, 198)) << n;
  }
  EXPECT_TRUE(page.UndecodableFiles.isEmpty());
}

TEST_F(PrintPageRender, PictureGetsItsNaturalPrintedSizeCentred) {
  // 640 x 480 at 72 dpi counts as 92 dpi: 1391 x 1043 pixels at 200 dpi, decoded from the
  // file because that exceeds the 300-pixel thumbnail.
  TThumbsPrintPage page;
  page.AddItem(grid.Add(fixtures::WritePicture(File("p.png"), Solid(640, 480, kGreen)), kRed));
  QImage bitmap;
  page.Render(bitmap, 200, 8.5, 11, {});
  const TPrintPageGeometry g = PrintGeometryFor(200, 8.5, 11, 1, 1, {});
  ASSERT_GE(g.Side, 1391);
  const QRect cell = CellRect(g, 0, 1);
  const int left = cell.left() + int(g.Side - 1391) / 2, top = cell.top() + int(g.Side - 1043) / 2;
  EXPECT_EQ(InkBox(bitmap, QRect(0, 0, bitmap.width(), bitmap.height())),
            QRect(left, top, 1391, 1043));
  EXPECT_TRUE(fixtures::Near(bitmap.pixelColor(cell.center()), kGreen, 6));
}

TEST_F(PrintPageRender, CaptionsAreDrawnUnderTheCellAndShrinkIt) {
  TThumbsPrintOptions captions{true, true, true, false};
  auto render = [&](const TThumbsPrintOptions& options) {
    TThumbsPrintPage page;
    page.Rows = 2;
    page.Cols = 2;
    page.AddItem(grid.Add(File("with a long name.jpg"), kRed));
    QImage bitmap;
    page.Render(bitmap, 200, 4, 4, options);
    return bitmap;
  };
  const TPrintPageGeometry plain = PrintGeometryFor(200, 4, 4, 2, 2, {});
  const TPrintPageGeometry g = PrintGeometryFor(200, 4, 4, 2, 2, captions);
  ASSERT_GT(g.LineH, 0);
  EXPECT_EQ(g.CapH, 3 * g.LineH);
  EXPECT_EQ(g.GapY, plain.GapY + 3 * g.LineH);
  EXPECT_LT(g.Side, plain.Side);

  const QImage with = render(captions), without = render({});
  const QRect cell = CellRect(g, 0, 2);
  for (int line = 0; line < 3; ++line) {
    const QRect band(cell.left(), cell.bottom() + 1 + line * g.LineH, cell.width(), g.LineH);
    EXPECT_TRUE(InkBox(with, band).isValid()) << "caption line " << line << " is empty";
    // Centred on the cell: about as much room on either side.
    const QRect ink = InkBox(with, band);
    EXPECT_LE(std::abs((ink.left() - band.left()) - (band.right() - ink.right())), 4) << line;
  }
  const QRect plainCell = CellRect(plain, 0, 2);
  EXPECT_FALSE(InkBox(without, QRect(plainCell.left(), plainCell.bottom() + 1, plainCell.width(),
                                     plain.GapY))
                   .isValid());
}

TEST_F(PrintPageRender, DropShadowStaysWithinThePictureSize) {
  auto render = [&](bool shadow) {
    TThumbsPrintPage page;
    page.AddItem(grid.Add(File("s.jpg"), kYellow, 640, 480, 72, 400));
    QImage bitmap;
    page.Render(bitmap, 200, 2, 2, {false, false, false, shadow});
    return bitmap;
  };
  const QImage plain = render(false), shadowed = render(true);
  const QRect all(0, 0, plain.width(), plain.height());
  const QRect box = InkBox(plain, all);
  EXPECT_TRUE(box.contains(InkBox(shadowed, all))) << "the shadow takes no room of its own";
  auto greyOnMiddleRow = [&](const QImage& image) {
    for (int x = box.left(); x <= box.right(); ++x) {
      const QColor c = image.pixelColor(x, box.center().y());
      if (c.red() < 160 && std::abs(c.red() - c.blue()) < 60) return true;
    }
    return false;
  };
  EXPECT_TRUE(greyOnMiddleRow(shadowed));
  EXPECT_FALSE(greyOnMiddleRow(plain));
  EXPECT_TRUE(fixtures::Near(shadowed.pixelColor(box.topLeft() + QPoint(3, 3)), kYellow, 30));
}

TEST_F(PrintPageRender, AbortStopsAtTheNextItemAfterReportingHundred) {
  TThumbsPrintPage page;
  page.Rows = 2;
  page.Cols = 2;
  for (const QColor& c : {kRed, kGreen, kBlue, kYellow}) page.AddItem(grid.Add(File("x.jpg"), c));
  std::vector<int> progress;
  page.OnProgress = [&](TThumbsPrintPage* sender, int percent) {
    EXPECT_EQ(sender, &page);
    progress.push_back(percent);
    if (progress.size() == 2) page.Abort();
  };
  QImage bitmap;
  page.Render(bitmap, 200, 3, 3, {});
  EXPECT_EQ(progress, (std::vector<int>{25, 50, 100}));
  const TPrintPageGeometry g = PrintGeometryFor(200, 3, 3, 2, 2, {});
  EXPECT_TRUE(fixtures::Near(bitmap.pixelColor(CellRect(g, 1, 2).center()), kGreen, 6));
  EXPECT_FALSE(InkBox(bitmap, CellRect(g, 2, 2)).isValid()) << "the partial page stops";

  // The next render starts afresh.
  progress.clear();
  page.OnProgress = [&](TThumbsPrintPage*, int percent) { progress.push_back(percent); };
  page.Render(bitmap, 200, 3, 3, {});
  EXPECT_EQ(progress, (std::vector<int>{25, 50, 75, 100}));
}

TEST_F(PrintPageRender, BadPicturesNeverStopThePage) {
  TThumbsPrintPage page;
  page.Rows = 2;
  page.Cols = 2;
  // Unreadable picture (no size): no picture, captions still drawn.
  // Its 100-pixel buffer size is the page's limit for thumbnail reuse.
  page.AddItem(grid.Add(File("unknown.jpg"), kRed, 0, 0, 72, 100));
  // A file gone since browsing and a thumbnail too small: drawn from the thumbnail.
  TThumbEx* gone = page.Items.emplace_back(grid.Add(File("gone.jpg"), kGreen, 6400, 4800, 300, 100));
  // An extreme width-to-height ratio: at least one pixel high.
  page.Items.emplace_back(
      grid.Add(fixtures::WritePicture(File("thin.png"), Solid(3000, 1, kBlue)), kBlue, 3000, 1));
  // A damaged file without thumbnail: left out, reported.
  fixtures::WriteBytes(File("bad.jpg"), QByteArray("\xFF\xD8\xFF garbage", 12));
  TThumbEx* bad = page.Items.emplace_back(grid.Add(File("bad.jpg"), kRed, 6400, 4800));
  bad->Bitmap = QImage();

  QImage bitmap;
  page.Render(bitmap, 200, 3, 3, {true, false, false, false});
  const TPrintPageGeometry g = PrintGeometryFor(200, 3, 3, 2, 2, {true, false, false, false});
  EXPECT_FALSE(InkBox(bitmap, CellRect(g, 0, 2)).isValid());
  const QRect first = CellRect(g, 0, 2);
  EXPECT_TRUE(InkBox(bitmap, QRect(first.left(), first.top() + int(g.Side), int(g.Side), g.LineH))
                  .isValid())
      << "its caption is drawn";
  EXPECT_TRUE(fixtures::Near(bitmap.pixelColor(CellRect(g, 1, 2).center()), kGreen, 6));
  const QRect thin = InkBox(bitmap, CellRect(g, 2, 2));
  EXPECT_EQ(thin.width(), g.Side);
  EXPECT_GE(thin.height(), 1);
  EXPECT_FALSE(InkBox(bitmap, CellRect(g, 3, 2)).isValid());
  EXPECT_EQ(page.UndecodableFiles,
            (QStringList{File("unknown.jpg"), gone->FileName_Full, bad->FileName_Full}))
      << "a picture of no size that cannot be read is named too";
}

TEST_F(PrintPageRender, ItemsNotLoadedYetArePrintedFromTheirFiles) {
  // Items the loader has not reached: no picture size, a placeholder thumbnail.
  TPrintPageGeometry g = PrintGeometryFor(200, 3, 3, 2, 2, {});
  ASSERT_EQ(g.Side, 264);
  TThumbsPrintPage page;
  page.Rows = 2;
  page.Cols = 2;
  auto unloaded = [&](const QString& Path) {
    TThumbEx* item = grid.Add(Path, kMagenta, 0, 0, 72, 300);
    item->Bitmap = Solid(100, 100, kMagenta);
    page.AddItem(item);
    return item;
  };
  unloaded(fixtures::WritePicture(File("big.jpg"), Solid(640, 480, kGreen)));
  unloaded(fixtures::WritePicture(File("wide.png"), Solid(900, 300, kBlue)));
  fixtures::WriteBytes(File("damaged.jpg"), QByteArray("\xFF\xD8\xFF garbage", 12));
  unloaded(File("damaged.jpg"));
  unloaded(File("missing.jpg"));

  QImage bitmap;
  page.Render(bitmap, 200, 3, 3, {});
  const QRect big = CellRect(g, 0, 2), wide = CellRect(g, 1, 2);
  EXPECT_TRUE(fixtures::Near(bitmap.pixelColor(big.center()), kGreen, 8));
  EXPECT_EQ(InkBox(bitmap, big), QRect(big.left(), big.top() + 33, 264, 198));
  EXPECT_TRUE(fixtures::Near(bitmap.pixelColor(wide.center()), kBlue, 8));
  EXPECT_EQ(InkBox(bitmap, wide), QRect(wide.left(), wide.top() + 88, 264, 88));
  EXPECT_FALSE(InkBox(bitmap, CellRect(g, 2, 2)).isValid()) << "no placeholder printed";
  EXPECT_FALSE(InkBox(bitmap, CellRect(g, 3, 2)).isValid());
  EXPECT_EQ(page.UndecodableFiles, (QStringList{File("damaged.jpg"), File("missing.jpg")}));
}

TEST_F(PrintPageRender, EmptyPageDrawsNothingAndHugePagesThrow) {
  TThumbsPrintPage empty;
  QImage bitmap;
  empty.Render(bitmap, 200, 8.5, 11, {});
  EXPECT_TRUE(bitmap.isNull());

  TThumbsPrintPage page;
  page.AddItem(grid.Add(File("a.jpg"), kRed));
  EXPECT_THROW(page.Render(bitmap, 200, 100, 100, {}), TPrintError);
  page.Rows = 50;
  page.Cols = 50;
  EXPECT_THROW(page.Render(bitmap, 200, 8.5, 11, {}), TPrintError);
  EXPECT_TRUE(bitmap.isNull());
}

}  // namespace
