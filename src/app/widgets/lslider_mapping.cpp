#include "app/widgets/lslider_mapping.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/rounding.h"

int LSliderPositionToPixel(int Position, int MinValue, int MaxValue, int Extent, int KnobExtent) {
  if (MaxValue <= MinValue) return 1;
  const double track = double(Extent - KnobExtent);
  return tw::Round(track * (double(Position) - MinValue) / (double(MaxValue) - MinValue)) +
         KnobExtent / 2;
}

int LSliderPixelToPosition(int Pixel, int MinValue, int MaxValue, int Extent, int KnobExtent) {
  if (Extent <= KnobExtent) return MinValue;
  // The product is taken exactly in integers before the one division.
  const std::int64_t product =
      std::int64_t(Pixel - KnobExtent / 2) * (std::int64_t(MaxValue) - MinValue);
  const std::int64_t position =
      MinValue + tw::Round64(double(product) / double(Extent - KnobExtent));
  // Far outside the track the result may leave the integers; the callers limit it anyway.
  return int(std::clamp<std::int64_t>(position, std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max()));
}

int LSliderTickPixel(int I, int Units, int Extent, int KnobExtent) {
  if (Units <= 0) return KnobExtent / 2;
  return int(std::int64_t(Extent - KnobExtent) * I / Units) + KnobExtent / 2;
}
