#include "app/widgets/lslider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <limits>

#include "app/widgets/lslider_mapping.h"
#include "common/scripted_prompter.h"

namespace {

TEST(LSliderMapping, PositionToPixelRoundsHalvesToEven) {
  struct Case {
    int pos, min, max, extent, knob, expected;
  };
  const Case cases[] = {
      {0, 0, 100, 250, 25, 12},     // the knob's centre at the start of the track
      {100, 0, 100, 250, 25, 237},  // ... and at its end
      {50, 0, 100, 250, 25, 124},   // 112.5 -> 112
      {2, 0, 100, 250, 25, 16},     // 4.5 -> 4
      {6, 0, 100, 250, 25, 26},     // 13.5 -> 14
      {1, 0, 400, 210, 10, 5},      // 0.5 -> 0
      {3, 0, 400, 210, 10, 7},      // 1.5 -> 2
      {5, 0, 400, 210, 10, 7},      // 2.5 -> 2
      {175, 100, 250, 250, 50, 125},  // a vertical thumbnail-size slider
      {7, 7, 7, 250, 25, 1},          // an empty range
      {7, 9, 3, 250, 25, 1},          // a reversed range
  };
  for (const Case& c : cases)
    EXPECT_EQ(LSliderPositionToPixel(c.pos, c.min, c.max, c.extent, c.knob), c.expected)
        << "position " << c.pos << " of " << c.min << ".." << c.max;
}

TEST(LSliderMapping, PixelToPositionRoundsHalvesToEven) {
  struct Case {
    int pixel, min, max, extent, knob, expected;
  };
  const Case cases[] = {
      {12, 0, 100, 250, 25, 0},
      {237, 0, 100, 250, 25, 100},
      {0, 0, 100, 250, 25, -5},  // before the track: not limited here
      {6, 0, 100, 210, 10, 0},   // 0.5 -> 0
      {8, 0, 100, 210, 10, 2},   // 1.5 -> 2
      {10, 0, 100, 210, 10, 2},  // 2.5 -> 2
      {2, 0, 100, 210, 10, -2},  // -1.5 -> -2
      {125, 100, 250, 250, 50, 175},
      {150, 100, 250, 250, 50, 194},                                         // 93.75 -> 94
      {-2000000, 0, 2000000000, 1010, 10, std::numeric_limits<int>::min()},  // far outside
      {1005, -2000000000, 2000000000, 1010, 10, 2000000000},  // the product exceeds 32 bits
      {40, 0, 100, 25, 25, 0},                                // a track no longer than the knob
      {40, 3, 100, 20, 25, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LSliderPixelToPosition(c.pixel, c.min, c.max, c.extent, c.knob), c.expected)
        << "pixel " << c.pixel << " on " << c.extent << "/" << c.knob;
}

TEST(LSlider, NewControlAndSetters) {
  TLSlider s;
  EXPECT_EQ(s.size(), QSize(250, 32));
  EXPECT_EQ(s.MinValue(), 0);
  EXPECT_EQ(s.MaxValue(), 100);
  EXPECT_EQ(s.SliderPos(), 50);
  EXPECT_EQ(s.UnitsLength(), 8);
  EXPECT_EQ(s.Units(), 10);
  EXPECT_TRUE(s.AutoSlider());
  EXPECT_EQ(s.SliderWidth(), 8);  // until the first paint
  EXPECT_EQ(s.SliderHeight(), 15);
  s.grab();
  EXPECT_EQ(s.SliderWidth(), 25);
  EXPECT_EQ(s.SliderHeight(), 6);

  s.SetSliderPos(500);
  EXPECT_EQ(s.SliderPos(), 50);
  s.SetSliderPos(-1);
  EXPECT_EQ(s.SliderPos(), 50);
  s.SetSliderPos(100);
  EXPECT_EQ(s.SliderPos(), 100);
  s.SetMaxValue(30);  // the position follows the range
  EXPECT_EQ(s.SliderPos(), 30);
  s.SetMinValue(200);  // above the maximum: ignored
  EXPECT_EQ(s.MinValue(), 0);
  s.SetMaxValue(-5);
  EXPECT_EQ(s.MaxValue(), 30);
  s.BeginInit();  // while a form is set up the range is taken in any order
  s.SetMinValue(200);
  s.SetMaxValue(300);
  s.EndInit();
  EXPECT_EQ(s.MinValue(), 200);
  EXPECT_EQ(s.MaxValue(), 300);
  EXPECT_EQ(s.SliderPos(), 200);

  ScriptedPrompter prompter;
  s.SetPrompter(&prompter);
  s.SetUnits(0);
  EXPECT_EQ(s.Units(), 10);
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_EQ(prompter.messages[0],
            "Sorry - At least one unit is necessary! Use ShowUnits() to disable units");
  s.SetUnits(4);
  EXPECT_EQ(s.Units(), 4);

  s.SetSliderWidth(200);  // at most half the width of a horizontal slider
  EXPECT_EQ(s.SliderWidth(), 125);
  EXPECT_FALSE(s.AutoSlider());
  s.SetSliderHeight(100);  // at most its height
  EXPECT_EQ(s.SliderHeight(), 32);
  s.SetAutoSlider(true);
  EXPECT_EQ(s.SliderWidth(), 25);
  EXPECT_EQ(s.SliderHeight(), 4);  // the setter uses an eighth, painting a fifth
  s.SetPanelwidth(5);
  EXPECT_EQ(s.Panelwidth(), 2);

  s.SetSliderWidth(20);
  s.SetSliderHeight(10);
  s.SetOrientation(orVert);  // sizes and knob exchange
  EXPECT_EQ(s.size(), QSize(32, 250));
  EXPECT_EQ(s.SliderWidth(), 10);
  EXPECT_EQ(s.SliderHeight(), 20);
  s.SetSliderWidth(200);  // across a vertical track: at most its height
  EXPECT_EQ(s.SliderWidth(), 200);
  s.SetSliderHeight(200);  // along it: at most its width
  EXPECT_EQ(s.SliderHeight(), 32);
  s.BeginInit();
  s.SetOrientation(orHorz);  // while a form is set up nothing is exchanged
  s.EndInit();
  EXPECT_EQ(s.size(), QSize(32, 250));
  EXPECT_EQ(s.Orientation(), orHorz);
}

// A slider of 250 x 32 after its first paint: knob 25 x 6, centre at 124 for position 50.
struct DragFixture {
  TLSlider s;
  int changing = 0, change = 0;
  QList<int> changingAt, changeAt;
  DragFixture() {
    s.grab();
    s.OnChanging = [this](QObject* Sender, int& Pos, TSlider Which) {
      EXPECT_EQ(Sender, &s);
      EXPECT_EQ(Which, 1);
      ++changing;
      changingAt.append(Pos);
    };
    s.OnChange = [this](QObject*, int& Pos, TSlider) {
      ++change;
      changeAt.append(Pos);
    };
  }
};

TEST(LSlider, DragThrottlesChangingAndReleaseFiresChange) {
  DragFixture f;
  EXPECT_EQ(f.s.ThrottleTimer()->interval(), 90);
  // Ticks are given by hand, so a slow machine cannot add any.
  f.s.ThrottleTimer()->setInterval(3600 * 1000);
  QTest::mousePress(&f.s, Qt::LeftButton, {}, {130, 25});  // on the knob's column, below it
  EXPECT_TRUE(f.s.Dragging());
  for (int i = 1; i <= 20; ++i) QTest::mouseMove(&f.s, {124 + 4 * i, 3});
  EXPECT_TRUE(f.s.ThrottleTimer()->isActive());
  EXPECT_EQ(f.changing, 1);
  EXPECT_EQ(f.changingAt[0], 52);  // pixel 128
  EXPECT_EQ(f.s.SliderPos(), 85);  // pixel 204: 192 * 100 / 225 = 85.3
  f.s.ThrottleTick();
  QTest::mouseMove(&f.s, {300, 3});  // beyond the end: limited to the maximum
  EXPECT_EQ(f.changing, 2);
  EXPECT_EQ(f.changingAt[1], 100);
  EXPECT_EQ(f.change, 0);
  QTest::mouseRelease(&f.s, Qt::LeftButton, {}, {300, 3});
  EXPECT_FALSE(f.s.Dragging());
  EXPECT_FALSE(f.s.ThrottleTimer()->isActive());
  EXPECT_EQ(f.change, 1);
  EXPECT_EQ(f.changeAt[0], 100);
  EXPECT_EQ(f.changing, 2);
}

TEST(LSlider, ClickOnTheTrackStepsTowardsTheClick) {
  DragFixture f;
  f.s.SetIncrement(3);
  QTest::mouseClick(&f.s, Qt::LeftButton, {}, {200, 3});
  EXPECT_EQ(f.s.SliderPos(), 53);
  QTest::mouseClick(&f.s, Qt::RightButton, {}, {5, 3});  // any button
  EXPECT_EQ(f.s.SliderPos(), 50);
  EXPECT_EQ(f.change, 2);
  EXPECT_EQ(f.changing, 0);
  f.s.SetSliderPos(99);
  QTest::mouseClick(&f.s, Qt::LeftButton, {}, {249, 3});  // stops at the end, still reports
  EXPECT_EQ(f.s.SliderPos(), 100);
  EXPECT_EQ(f.change, 3);
  f.s.OnChange = nullptr;  // without OnChange, OnChanging reports the click
  QTest::mouseClick(&f.s, Qt::LeftButton, {}, {5, 3});
  EXPECT_EQ(f.s.SliderPos(), 97);
  EXPECT_EQ(f.changing, 1);
}

void Wheel(TLSlider& S, int DeltaY, int DeltaX = 0) {
  const QPointF at(S.width() / 2, S.height() / 2);
  QWheelEvent e(at, S.mapToGlobal(at), QPoint(), QPoint(DeltaX, DeltaY), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&S, &e);
}

TEST(LSlider, WheelStepsPerNotchOnAVerticalSlider) {
  TLSlider s;
  s.SetOrientation(orVert);
  s.SetMaxValue(250);
  s.SetMinValue(100);
  s.SetIncrement(5);
  s.grab();
  int changes = 0;
  s.OnChange = [&changes](QObject*, int&, TSlider) { ++changes; };
  const int knobBefore = s.PositionToPixel();
  Wheel(s, -120);  // towards the user: up the range, the knob moves down
  EXPECT_EQ(s.SliderPos(), 105);
  EXPECT_GT(s.PositionToPixel(), knobBefore);
  Wheel(s, 120);
  EXPECT_EQ(s.SliderPos(), 100);
  Wheel(s, 0, 120);  // sideways scrolling is not a step
  EXPECT_EQ(s.SliderPos(), 100);
  EXPECT_EQ(changes, 2);
  Wheel(s, -60);  // half notches add up
  EXPECT_EQ(s.SliderPos(), 100);
  Wheel(s, -60);
  EXPECT_EQ(s.SliderPos(), 105);
  Wheel(s, -360);
  EXPECT_EQ(s.SliderPos(), 120);
  EXPECT_EQ(changes, 6);
  s.SetSliderPos(250);
  Wheel(s, -120);  // at the end it stays and still reports
  EXPECT_EQ(s.SliderPos(), 250);
  EXPECT_EQ(changes, 7);
}

TEST(LSlider, PaintedTicksTrackKnobAndBorder) {
  TLSlider s;
  const QColor back(255, 255, 255), knob(255, 0, 0), outline(0, 0, 255), line(0, 128, 0);
  s.SetBackColor(back);
  s.SetSliderColor(knob);
  s.SetSliderBorderColor(outline);
  s.SetSliderLongLineColor(line);
  s.SetPanelState(TLsliderPanelState::Lowered);
  s.SetPanelwidth(2);
  const QImage img = s.grab().toImage();
  ASSERT_EQ(img.size(), QSize(250, 32));
  auto at = [&img](int x, int y) { return QColor(img.pixel(x, y)); };
  const QColor shadow(160, 160, 160), highlight(255, 255, 255);
  struct Probe {
    int x, y;
    QColor expected;
    const char* what;
  };
  const Probe probes[] = {
      {12, 8, line, "first tick, top row"},
      {13, 15, line, "first tick, second column, last row"},
      {12, 16, back, "below the tick (end excluded)"},
      {12, 7, back, "above the tick"},
      {34, 8, line, "second tick at 225 / 10 + 12"},
      {14, 10, back, "between the tick's columns and the next"},
      {50, 3, line, "track line at row 3"},
      {237, 3, line, "track's last pixel"},
      {112, 2, outline, "knob's left edge"},
      {112, 0, shadow, "the border is drawn over the knob"},
      {136, 6, outline, "knob's bottom-right corner"},
      {124, 3, knob, "knob's inside"},
      {137, 4, back, "right of the knob, below the track"},
      {0, 0, shadow, "border's top-left"},
      {1, 1, shadow, "border's second ring"},
      {249, 31, highlight, "border's bottom-right"},
      {0, 31, highlight, "bottom row belongs to the lower edge"},
      {2, 20, back, "inside the border"},
  };
  for (const Probe& p : probes) EXPECT_EQ(at(p.x, p.y), p.expected) << p.what;
}

}  // namespace
