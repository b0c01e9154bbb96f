// Where a released slider settles.
#include "app/helpers/slider_snap.h"

#include <gtest/gtest.h>

namespace {

// Example: 25 by 10 lies halfway between 20 and 30 and goes to 20, whose quotient 2 is even; 15
// goes to 20 and -5 goes to 0. An increment of 0 or less returns the position unchanged.
TEST(SliderSnap, NearestMultipleWithHalvesToTheEvenMultiple) {
  const struct {
    int Position, Increment, Snapped;
  } cases[] = {
      {117, 5, 115}, {118, 5, 120}, {115, 5, 115}, {100, 5, 100}, {250, 5, 250},
      {102, 5, 100}, {103, 5, 105}, {25, 10, 20},  {35, 10, 40},  {15, 10, 20},
      {5, 10, 0},    {-5, 10, 0},   {-15, 10, -20}, {-7, 5, -5},  {-8, 5, -10},
      {7, 1, 7},     {117, 0, 117}, {117, -5, 117},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TW_SnapToIncrement(c.Position, c.Increment), c.Snapped)
        << c.Position << " by " << c.Increment;
}

TEST(SliderSnap, Hint) { EXPECT_EQ(TW_ThumbSizeHint(117), "Change Thumb Size (117)"); }

}  // namespace
