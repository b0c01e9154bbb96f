// Placing a window on the screen under a point, with two monitors side by side: the left one
// with a bottom panel, the right one larger and higher.
#include <gtest/gtest.h>

#include "thumbs/core/screen_placement.h"

namespace {

const QList<TScreenArea> kTwoScreens = {
    {QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)},
    {QRect(1920, -200, 1280, 1024), QRect(1920, -200, 1280, 1024)},
};

struct PlacementCase {
  const char* Name;
  QPoint Wanted;
  QSize Window;
  QPoint Expected;
};

TEST(ScreenPlacement, KeepsTheWindowOnTheScreenUnderThePoint) {
  const PlacementCase cases[] = {
      {"inside the left screen", {100, 100}, {400, 300}, {100, 100}},
      {"bottom right of the left screen: above its panel", {1800, 900}, {400, 300}, {1520, 730}},
      {"right screen, above the left one's top", {2000, -150}, {400, 300}, {2000, -150}},
      {"middle of the right screen stays there", {2500, 300}, {400, 300}, {2500, 300}},
      {"bottom right of the right screen", {3100, 800}, {400, 300}, {2800, 514}},
      {"last column of the left screen", {1919, 500}, {400, 300}, {1520, 500}},
      {"off every screen: the nearest one", {-50, 2000}, {400, 300}, {0, 730}},
      {"larger than the screen: corner on it", {100, 100}, {2000, 1200}, {0, 0}},
  };
  for (const PlacementCase& c : cases)
    EXPECT_EQ(PlaceOnScreen(c.Wanted, c.Window, kTwoScreens), c.Expected) << c.Name;
  EXPECT_EQ(PlaceOnScreen({2500, 300}, {400, 300}, {}), QPoint(2500, 300)) << "no screen";
}

}  // namespace
