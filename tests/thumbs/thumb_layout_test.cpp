// Geometry, hot zones and drawing of a thumbnail item, on reference sizes.
#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include "thumbs/core/thumb.h"
#include "thumbs/core/thumb_painter.h"

namespace {

// Every control flag at once. The default ItemSetup uses it, so the reference layouts include the
// check box, info button, rotate buttons and caption band.
constexpr std::uint8_t kAllControls = sfCaptions | sfCheckBox | sfRotateButtons | sfInfoButton;

QFont PointFont(int points) {
  QFont f;
  f.setPointSize(points);
  return f;
}

// An item set up as the grid sets its items up.
struct ItemSetup {
  // The defaults give a cell of 100 + 2×10 = 120 pixels, whose inclusive right edge is 119, and a
  // picture area of (10,10,109,109).
  int thumbSize = 100, frameSize = 10, bufferSize = 100;
  std::uint8_t showFlags = kAllControls;
  // With false, ButtonBitmaps stays unset. In "rotate buttons without a strip" the rotate rects
  // become 16x16, the default RotateButtonWidth, instead of the strip's 20x20.
  bool buttonArt = true;  // false: the grid has no button pictures
  bool font = true;
};

// Fields are written directly rather than through the setters, so no owner hears of it and nothing
// is recomputed per field. CalcSize must run last because it derives every rect from all of them.
void Configure(TThumbEx& item, const ItemSetup& s) {
  item.Buffer_ThumbSize = s.bufferSize;
  item.ThumbSize = s.thumbSize;
  item.FrameSize = s.frameSize;
  item.ShowFlags = s.showFlags;
  if (s.buttonArt) item.ButtonBitmaps = DefaultButtonBitmaps();
  if (s.font) item.CaptionFont = PointFont(8);
  item.CaptionSettings = {cap_ShowFileName, cap_ShowDateTime};
  item.CalcSize();
}

// Prints left, top, right, bottom with QRect's inclusive right() and bottom(). A 100-pixel-wide
// rect starting at 10 shows a right edge of 109.
std::string Str(const QRect& r) {
  return "(" + std::to_string(r.left()) + "," + std::to_string(r.top()) + "," +
         std::to_string(r.right()) + "," + std::to_string(r.bottom()) + ")";
}

// The default button pictures come from resources. The strip is 120x20, which the rotate button
// tests treat as six 20x20 images side by side.
TEST(ThumbLayoutTest, DefaultButtonPicturesHaveTheirResourceSizes) {
  const TThumbButtonBitmaps b = DefaultButtonBitmaps();
  EXPECT_EQ(b.CheckYes.size(), QSize(13, 13));
  EXPECT_EQ(b.CheckNo.size(), QSize(13, 13));
  EXPECT_EQ(b.InfoBox.size(), QSize(12, 15));
  EXPECT_EQ(b.RotateButtons.size(), QSize(120, 20));
  EXPECT_NE(b.CheckYes, b.CheckNo);
}

struct LayoutCase {
  const char* name;
  ItemSetup setup;
  const char *cell, *area, *check, *info, *rotRight, *rotLeft, *caption;
  int captionHeight, itemWidth, itemHeight;
};

TEST(ThumbLayoutTest, ReferenceSizes) {
  // In the defaults row, the caption band starts on the cell's last row, 119, and is 32 high (two
  // 8-point lines), ending at 151. The item height is 120 + 32 = 152.
  const LayoutCase cases[] = {
      {"defaults", {}, "(0,0,119,119)", "(10,10,109,109)", "(11,95,23,109)", "(95,92,109,109)",
       "(10,10,30,30)", "(89,10,109,30)", "(0,119,120,151)", 32, 120, 152},
      {"main window (T 110, F 2, buffer 160)", {110, 2, 160}, "(0,0,113,113)", "(2,2,111,111)",
       "(3,97,15,111)", "(97,94,111,111)", "(2,2,22,22)", "(91,2,111,22)", "(0,113,114,145)", 32,
       114, 146},
      {"no controls", {100, 10, 100, 0, true, false}, "(0,0,119,119)", "(10,10,109,109)",
       "(0,0,0,0)", "(0,0,0,0)", "(10,10,26,10)", "(93,10,109,10)", "(0,119,120,119)", 0, 120,
       120},
      {"rotate buttons without a strip", {100, 10, 100, sfRotateButtons, false, false},
       "(0,0,119,119)", "(10,10,109,109)", "(0,0,0,0)", "(0,0,0,0)", "(10,10,26,26)",
       "(93,10,109,26)", "(0,119,120,119)", 0, 120, 120},
      // Buttons taller than the cell push the caption band and the item down.
      {"buttons taller than the cell", {10, 1, 100}, "(0,0,11,11)", "(1,1,10,10)",
       "(2,-4,14,10)", "(-4,-7,10,10)", "(1,1,21,21)", "(-10,1,10,21)", "(0,21,12,53)", 32, 12,
       54},
  };
  // Each case builds a fresh item, so nothing from the previous configuration carries over.
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    TThumbEx item;
    Configure(item, c.setup);
    EXPECT_EQ(Str(item.CellRect), c.cell);
    EXPECT_EQ(Str(item.PictureArea), c.area);
    EXPECT_EQ(Str(item.CheckRect), c.check);
    EXPECT_EQ(Str(item.InfoRect), c.info);
    EXPECT_EQ(Str(item.RotateRightRect), c.rotRight);
    EXPECT_EQ(Str(item.RotateLeftRect), c.rotLeft);
    // In every setup the rotate-none rect stays at (-1,-1,-1,-1). Undoing a turn is reported by
    // HitTest through the clockwise and counter-clockwise rects instead.
    EXPECT_EQ(Str(item.RotateNoneRect), "(-1,-1,-1,-1)");
    EXPECT_EQ(Str(item.CaptionRect), c.caption);
    EXPECT_EQ(item.CaptionHeight, c.captionHeight);
    EXPECT_EQ(item.ItemWidth, c.itemWidth);
    EXPECT_EQ(item.ItemHeight, c.itemHeight);
    // ItemRect's right and bottom equal ItemWidth and ItemHeight, one beyond the cell and caption
    // edges. This is why HitTest at (120,152) still lands on the item.
    EXPECT_EQ(Str(item.ItemRect), "(0,0," + std::to_string(c.itemWidth) + "," +
                                      std::to_string(c.itemHeight) + ")");
  }
}

// With buttons taller than the cell, CalcSize pushes ItemHeight past cell plus caption. Running
// CalcSize or SetShowFlags again must recompute that height from scratch, not add to the previous
// result.
TEST(ThumbLayoutTest, RepeatedCalcSizeDoesNotGrowTheItem) {
  TThumbEx item;
  Configure(item, {10, 1, 100});
  const int height = item.ItemHeight;
  item.CalcSize();
  item.SetShowFlags(item.ShowFlags);
  EXPECT_EQ(item.ItemHeight, height);
}

// On the default layout, a left click on a rotate button returns that direction when unturned. It
// returns htRotateNone when the item is already turned that way. The right button yields htNothing
// even on the item, while the middle button hits like the left.
TEST(ThumbLayoutTest, HitTestCodes) {
  struct Case {
    Qt::MouseButton button;
    int x, y;
    std::uint8_t rotation;
    std::uint8_t expected;
  } const cases[] = {
      {Qt::LeftButton, 10, 10, rotNone, htRotateClockwise},
      {Qt::LeftButton, 10, 10, rotClockwise, htRotateNone},
      {Qt::LeftButton, 109, 10, rotNone, htRotateCounterClockwise},
      {Qt::LeftButton, 109, 10, rotCounterClockwise, htRotateNone},
      {Qt::LeftButton, 30, 30, rotNone, htRotateClockwise},  // inclusive right/bottom edge
      {Qt::LeftButton, 23, 109, rotNone, htCheckBox},        // CheckRect's right and bottom edge
      {Qt::LeftButton, 11, 95, rotNone, htCheckBox},
      {Qt::LeftButton, 95, 92, rotNone, htInfoButton},
      {Qt::LeftButton, 60, 119, rotNone, htCaption},  // the band overlaps the cell's last row
      {Qt::LeftButton, 120, 151, rotNone, htCaption},
      {Qt::LeftButton, 60, 60, rotNone, htItem},
      {Qt::LeftButton, 120, 152, rotNone, htItem},  // ItemRect is inclusive
      {Qt::LeftButton, 121, 60, rotNone, htNothing},
      {Qt::LeftButton, -1, 60, rotNone, htNothing},
      {Qt::RightButton, 10, 10, rotNone, htNothing},
      {Qt::RightButton, 60, 60, rotNone, htNothing},
      {Qt::MiddleButton, 60, 60, rotNone, htItem},
  };
  // One item serves all cases. Only Rotation changes between them, and HitTest reads it on each
  // call without a new CalcSize.
  TThumbEx item;
  Configure(item, {});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " rotation " +
                 std::to_string(c.rotation));
    item.Rotation = c.rotation;
    EXPECT_EQ(item.HitTest(c.button, c.x, c.y), c.expected);
  }
}

// With showFlags 0, points on the former button and check box spots fall to htItem. Row 119 is
// plain cell because there is no caption band. Row 121 lies past ItemRect's bottom of 120.
TEST(ThumbLayoutTest, HiddenControlsAreNotHit) {
  TThumbEx item;
  Configure(item, {100, 10, 100, 0});
  EXPECT_EQ(item.HitTest(Qt::LeftButton, 10, 10), htItem);
  EXPECT_EQ(item.HitTest(Qt::LeftButton, 15, 100), htItem);
  EXPECT_EQ(item.HitTest(Qt::LeftButton, 60, 119), htItem);
  EXPECT_EQ(item.HitTest(Qt::LeftButton, 60, 121), htNothing);
}

// The bounding box of the pixels of one colour.
QRect BoxOf(const QImage& img, QRgb color) {
  // Only RGB is compared; the alpha byte is masked off. If no pixel matches, the result stays an
  // empty QRect, and each match widens it by union.
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
  return box;
}

QImage Solid(int w, int h, QColor c) {
  // RGB888 is the same format LoadFromBitmap stores thumbnails in.
  QImage img(w, h, QImage::Format_RGB888);
  img.fill(c);
  return img;
}

// Without controls, a 100x75 picture fills the area's width 10..109 and is centred vertically. The
// top is 10 + (100−75)/2 = 22.5, truncated to 22, and the bottom is 22 + 74 = 96. With every
// control it shrinks to 75x56. A 60x45 picture is centred unscaled: 10 + 20 = 30 and 10 + 27 = 37.
TEST(ThumbPainterTest, PicturePlacement) {
  const QRgb red = qRgb(255, 0, 0);
  struct Case {
    const char* name;
    ItemSetup setup;
    QSize thumb;
    const char* box;
  } const cases[] = {
      {"100x75 with every control", {}, {100, 75}, "(22,32,96,87)"},
      {"100x75 without controls", {100, 10, 100, 0}, {100, 75}, "(10,22,109,96)"},
      {"60x45 is not enlarged", {100, 10, 100, 0}, {60, 45}, "(30,37,89,81)"},
      {"portrait 75x100 with every control", {}, {75, 100}, "(32,22,87,96)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TThumbEx item;
    Configure(item, c.setup);
    item.Bitmap = Solid(c.thumb.width(), c.thumb.height(), QColor(red));
    item.CalcSize();
    const QImage out = item.RenderItem(false);
    // The rendered image covers the whole item, caption band included, not just the cell.
    ASSERT_EQ(out.size(), QSize(item.ItemWidth, item.ItemHeight));
    EXPECT_EQ(Str(BoxOf(out, red)), c.box);
  }
}

TEST(ThumbPainterTest, RotationMarkTurnsTheDrawnPictureOnly) {
  // Left half red, right half green: a clockwise turn puts red on top.
  QImage thumb(100, 75, QImage::Format_RGB888);
  thumb.fill(QColor(0, 255, 0));
  QPainter(&thumb).fillRect(0, 0, 50, 75, QColor(255, 0, 0));
  // A 100x75 picture turned either way is drawn as 75x100 and centred horizontally: 10 +
  // (100−75)/2 = 22 to 96, with height 10..109.
  for (std::uint8_t rotation : {rotClockwise, rotCounterClockwise}) {
    SCOPED_TRACE(int(rotation));
    TThumbEx item;
    Configure(item, {100, 10, 100, 0});
    item.Bitmap = thumb;
    item.Rotation = rotation;
    const QImage out = item.RenderItem(false);
    const QRect redBox = BoxOf(out, qRgb(255, 0, 0));
    const QRect greenBox = BoxOf(out, qRgb(0, 255, 0));
    EXPECT_EQ(Str(redBox | greenBox), "(22,10,96,109)");
    if (rotation == rotClockwise)
      EXPECT_LT(redBox.bottom(), greenBox.top());
    else
      EXPECT_GT(redBox.top(), greenBox.bottom());
    // Only the painting is turned. The stored Bitmap keeps its 100x75 orientation.
    EXPECT_EQ(item.Bitmap.size(), QSize(100, 75));  // the stored thumbnail keeps its orientation
  }
}

TEST(ThumbPainterTest, FrameRingAcrossTheMiddleRow) {
  for (int frame : {2, 10}) {
    SCOPED_TRACE(frame);
    TThumbEx item;
    Configure(item, {100, frame, 100, 0, true, false});
    item.BackColor = QColor(10, 20, 30);
    const QImage out = item.RenderItem(false);
    // The ring is frame/2 + 1 pixels wide on each side. Frame 2 gives 2 pixels on a 104-wide cell,
    // and frame 10 gives 6 pixels on a 120-wide cell. No bitmap is set, so the rest of the row is
    // BackColor.
    const int ring = frame / 2 + 1;
    const int e = item.CellRect.right();
    const int y = e / 2;
    for (int x = 0; x <= e; ++x) {
      const bool inRing = x < ring || x > e - ring;
      EXPECT_EQ(QColor(out.pixel(x, y)), inRing ? item.FrameColor : item.BackColor) << "x=" << x;
    }
  }
}

TEST(ThumbPainterTest, SelectedItemColoursCaptionBandAndRotateButtons) {
  TThumbEx item;
  // Without button pictures the rotate rects show only their fill colour. This lets the selected
  // colour be read directly from them.
  Configure(item, {100, 10, 100, kAllControls, false});  // no strip: the fills stay visible
  item.Captions = QStringList{QStringLiteral("i")};
  item.BackSelectedColor = QColor(1, 2, 3);
  item.FrameSelectedColor = QColor(200, 100, 50);
  item.Selected = true;
  const QImage out = item.RenderItem(false);
  // The pixel at x 2, 20 rows into the band, is where this test reads the band's fill beside the
  // one-letter caption.
  EXPECT_EQ(QColor(out.pixel(2, item.CaptionRect.top() + 20)), item.FrameSelectedColor);
  EXPECT_EQ(QColor(out.pixel(item.RotateRightRect.left() + 2, item.RotateRightRect.top() + 2)),
            item.FrameSelectedColor);
  EXPECT_EQ(QColor(out.pixel(item.RotateLeftRect.left() + 2, item.RotateLeftRect.top() + 2)),
            item.FrameSelectedColor);
  // Not selected: the band keeps the background, the buttons take the cell's background.
  item.Selected = false;
  item.BackColor = QColor(7, 8, 9);
  const QImage plain = item.RenderItem(false);
  EXPECT_EQ(QColor(plain.pixel(2, item.CaptionRect.top() + 20)), item.BackColor);
  EXPECT_EQ(QColor(plain.pixel(item.RotateRightRect.left() + 2, item.RotateRightRect.top() + 2)),
            item.BackColor);
}

TEST(ThumbPainterTest, RotateButtonImagesFollowTheMark) {
  QImage strip(120, 20, QImage::Format_RGB32);
  // Block k of the strip has red = 40k + 5, giving 5, 45, 85, 125, 165 and 205. The red channel of
  // a drawn button therefore names the block used.
  for (int k = 0; k < 6; ++k) QPainter(&strip).fillRect(k * 20, 0, 20, 20, QColor(40 * k + 5, 0, 0));
  struct Case {
    std::uint8_t rotation;
    int rightBlock, leftBlock;
  } const cases[] = {{rotClockwise, 3, 2}, {rotNone, 0, 2}, {rotCounterClockwise, 0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.rotation));
    TThumbEx item;
    Configure(item, {});
    TThumbButtonBitmaps art = item.ButtonBitmaps;
    art.RotateButtons = strip;
    item.SetButtonBitmaps(art);
    item.Rotation = c.rotation;
    const QImage out = item.RenderItem(false);
    EXPECT_EQ(qRed(out.pixel(item.RotateRightRect.topLeft())), 40 * c.rightBlock + 5);
    EXPECT_EQ(qRed(out.pixel(item.RotateLeftRect.topLeft())), 40 * c.leftBlock + 5);
  }
  // A strip too short for six images draws what it has and never reads past its end.
  TThumbEx item;
  Configure(item, {});
  TThumbButtonBitmaps art = item.ButtonBitmaps;
  // A 50-pixel strip holds two and a half blocks, so the counter-clockwise image, block 5, lies
  // beyond its end.
  art.RotateButtons = strip.copy(0, 0, 50, 20);
  item.SetButtonBitmaps(art);
  item.Rotation = rotCounterClockwise;
  EXPECT_FALSE(item.RenderItem(false).isNull());
}

TEST(ThumbPainterTest, CheckBoxShowsTheCheckedState) {
  TThumbEx item;
  Configure(item, {});
  TThumbButtonBitmaps art = item.ButtonBitmaps;
  art.CheckYes = Solid(13, 13, QColor(0, 200, 0));
  art.CheckNo = Solid(13, 13, QColor(200, 0, 0));
  item.SetButtonBitmaps(art);
  item.Checked = true;
  // The 13x13 picture sits at CheckRect's top-left corner, giving (11,95,23,107). CheckRect itself
  // reaches row 109.
  EXPECT_EQ(Str(BoxOf(item.RenderItem(false), qRgb(0, 200, 0))), "(11,95,23,107)");
  item.Checked = false;
  EXPECT_EQ(Str(BoxOf(item.RenderItem(false), qRgb(200, 0, 0))), "(11,95,23,107)");
}

TEST(ThumbPainterTest, OwnerDrawsThroughTheHooks) {
  struct Recorder : TThumbOwner {
    std::vector<std::string> calls;
    void OnVisibleChanged(TThumbEx*) override {}
    void OnSelectedChanged(TThumbEx*) override {}
    void OnCheckedChanged(TThumbEx*) override {}
    void OnRotationChanged(TThumbEx*) override {}
    void OnDrawFrame(TThumbEx*, QPainter&, QRect r) override { calls.push_back("frame" + Str(r)); }
    void OnDrawPicture(TThumbEx*, QPainter& p, QRect r) override {
      calls.push_back("picture" + Str(r));
      p.fillRect(0, 0, 1, 1, Qt::magenta);
    }
    void OnDrawCaption(TThumbEx*, QPainter&, QRect r) override { calls.push_back("caption" + Str(r)); }
  } owner;
  TThumbEx item;
  Configure(item, {});
  item.Owner = &owner;
  const QImage out = item.RenderItem(false);
  // The hooks are called in the order frame, picture, caption, with the cell, picture area and
  // caption band rects.
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"frame(0,0,119,119)", "picture(10,10,109,109)",
                                                   "caption(0,119,120,151)"}));
  // Magenta at (0,0) shows the picture hook's painting reaches the output.
  EXPECT_EQ(QColor(out.pixel(0, 0)), QColor(Qt::magenta));
  QImage target(200, 200, QImage::Format_RGB32);
  target.fill(Qt::black);
  QPainter p(&target);
  // DrawItem paints the item with its origin at (30,40), so the item's (0,0) pixel lands at target
  // (30,40). A null painter draws nothing and must not fail.
  item.DrawItem(&p, 30, 40, true);
  item.DrawItem(nullptr, 0, 0, true);  // no canvas: nothing
  p.end();
  EXPECT_EQ(QColor(target.pixel(30, 40)), QColor(Qt::magenta));
}

TEST(ThumbPainterTest, FitCaptionTextShortensKeepingTheExtension) {
  // At 6 pixels per character, "IMG_1234.JPG" is 72 wide. For 60 it becomes the 10-character
  // "IMG_...JPG", and for 40 the 6-character "...JPG". The extension form is kept even when it
  // exceeds the width, as at 3.
  const TTextWidthFunc sixPerChar = [](const QString& s) { return int(s.size()) * 6; };
  struct Case {
    const char* text;
    int maxWidth;
    const char* expected;
  } const cases[] = {
      {"IMG_1234.JPG", 200, "IMG_1234.JPG"},
      {"IMG_1234.JPG", 60, "IMG_...JPG"},
      {"IMG_1234.JPG", 40, "...JPG"},
      {"ABCDEFGHIJ", 40, "ABC.."},
      {"IMG_1234.JPG", 3, "...JPG"},
      {"AB", 3, ".."},
      {"", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.maxWidth));
    EXPECT_EQ(FitCaptionTextBy(QString::fromUtf8(c.text), c.maxWidth, sixPerChar).toStdString(),
              c.expected);
  }
}

}  // namespace
