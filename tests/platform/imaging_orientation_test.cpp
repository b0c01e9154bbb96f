// The one description of the eight ways a picture can lie: each EXIF/TIFF tag shows stored
// pixels as the tag's meaning says (checked against a picture built pixel by pixel from that
// meaning), composing and inverting agree with applying one after the other, and Map says
// where each pixel goes.
#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "common/image_fixtures.h"
#include "platform/imaging/imaging.h"
#include "platform/imaging/orientation.h"

namespace {

using tw::Orientation;

// A 5 x 3 picture whose every pixel has a colour of its own.
QImage DistinctPixels() {
  QImage image(5, 3, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(40 * x + 10, 60 * y + 20, 7 * (x + y)));
  return image;
}

std::vector<Orientation> AllEight() {
  std::vector<Orientation> all;
  for (int bits = 0; bits < 8; ++bits) all.push_back({bool(bits & 4), bool(bits & 2), bool(bits & 1)});
  return all;
}

std::string Name(Orientation o) {
  return std::string(o.transpose ? "T" : "-") + (o.flipX ? "X" : "-") + (o.flipY ? "Y" : "-");
}

TEST(Orientation, EachTagShowsTheStoredPixelsAsItsMeaningSays) {
  const QImage stored = DistinctPixels();
  for (int tag = 0; tag <= 9; ++tag) {
    const Orientation shown = tw::ExifDisplay(tag);
    const QImage picture = tw::Apply(stored, shown);
    EXPECT_EQ(fixtures::WorstDifference(picture, fixtures::AsOrientationShows(stored, tag)), 0) << "tag " << tag;
    EXPECT_EQ(picture.format(), stored.format()) << "tag " << tag;
    for (int y = 0; y < stored.height(); ++y)
      for (int x = 0; x < stored.width(); ++x) {
        const QPoint to = tw::Map(shown, stored.size(), {x, y});
        ASSERT_EQ(picture.pixel(to), stored.pixel(x, y)) << "tag " << tag << " pixel " << x << "," << y;
      }
  }
  EXPECT_EQ(tw::ExifDisplay(6), Orientation::QuarterClockwise());
  EXPECT_EQ(tw::ExifDisplay(8), Orientation::QuarterCounterClockwise());
  EXPECT_EQ(tw::ExifDisplay(3), Orientation::HalfTurn());
}

TEST(Orientation, ComposingAndInvertingAgreeWithApplyingInTurn) {
  const QImage image = DistinctPixels();
  for (const Orientation a : AllEight()) {
    const QImage once = tw::Apply(image, a);
    EXPECT_EQ(fixtures::WorstDifference(tw::Apply(once, tw::Inverse(a)), image), 0) << Name(a);
    for (const Orientation b : AllEight())
      EXPECT_EQ(fixtures::WorstDifference(tw::Apply(once, b), tw::Apply(image, tw::Then(a, b))), 0)
          << Name(a) << " then " << Name(b);
  }
  // The named ones are what the imaging layer's own turns and mirrors do.
  EXPECT_EQ(fixtures::WorstDifference(tw::Apply(image, Orientation::QuarterClockwise()), tw::Rotate(image, 270)), 0);
  EXPECT_EQ(fixtures::WorstDifference(tw::Apply(image, Orientation::QuarterCounterClockwise()), tw::Rotate(image, 90)), 0);
  EXPECT_EQ(fixtures::WorstDifference(tw::Apply(image, Orientation::HalfTurn()), tw::Rotate(image, 180)), 0);
  EXPECT_EQ(fixtures::WorstDifference(tw::Apply(image, Orientation::MirrorLeftRight()), tw::Mirror(image, true, false)), 0);
  EXPECT_EQ(fixtures::WorstDifference(tw::Apply(image, Orientation::MirrorTopBottom()), tw::Mirror(image, false, true)), 0);
}

}  // namespace
