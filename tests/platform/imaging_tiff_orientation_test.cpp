// A TIFF is shown as its Orientation tag says it stands, for all eight values: the whole decode,
// the thumbnail decode (by bands of short strips, row by row for tall ones) and the header's
// size all agree with the picture built from the tag's meaning, for 8-bit RGB and 8- and 16-bit
// CMYK, with the samples interleaved or stored plane after plane. libtiff's RGBA reader alone
// only flips, and so shows 5 to 8 mirrored or unturned.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <tuple>

#include "common/image_fixtures.h"
#include "platform/imaging/imaging.h"
#include "platform/testing/test_pictures.h"

namespace {

using tw::PixelKind;

constexpr int kW = 120, kH = 80, kBox = 24;

struct SampleLayout {
  const char* name;
  PixelKind pixels;
  int bits;           // per sample
  bool planes;        // each sample in a plane of its own
  int rowsPerStrip;   // 16: short strips, read by bands; far more than the picture: row by row
  int tolerance;      // CMYK inks give their colours back to within one level
};


class TiffOrientation : public ::testing::TestWithParam<std::tuple<int, SampleLayout>> {
 protected:
  QTemporaryDir dir;
};

TEST_P(TiffOrientation, EveryDecodeShowsThePictureAsTheTagSaysItStands) {
  const auto& [orientation, layout] = GetParam();
  tw::TestPictureRecipe recipe;
  recipe.picture = fixtures::QuadrantPicture(kW, kH);  // as stored: four corners of their own
  recipe.pixels = layout.pixels;
  recipe.tiffBitsPerSample = layout.bits;
  recipe.tiffSeparatePlanes = layout.planes;
  recipe.tiffRowsPerStrip = layout.rowsPerStrip;
  recipe.tiffOrientation = orientation;
  recipe.compression = tw::TiffCompression::Lzw;
  const QString path = dir.filePath("p.tif");
  tw::WriteTestPicture(path, recipe);
  const QImage upright = fixtures::AsOrientationShows(recipe.picture, orientation);

  const tw::ImageInfo info = tw::ReadImageInfo(path);
  EXPECT_EQ(QSize(info.width, info.height), upright.size()) << "the header's size as it stands";

  const QImage whole = tw::LoadImage(path, tw::LoadOptions{});
  EXPECT_EQ(whole.size(), upright.size());
  EXPECT_LE(fixtures::WorstDifference(whole, upright), layout.tolerance);

  tw::LoadOptions box;
  box.targetWidth = box.targetHeight = kBox;
  const QImage thumbnail = tw::LoadImage(path, box);
  ASSERT_FALSE(thumbnail.isNull());
  EXPECT_LT(std::max(thumbnail.width(), thumbnail.height()), std::max(kW, kH) / 2)
      << "reduced while decoding";
  EXPECT_GE(std::min(thumbnail.width(), thumbnail.height()), kBox);
  EXPECT_EQ(thumbnail.width() < thumbnail.height(), upright.width() < upright.height());
  const fixtures::Quadrants q = fixtures::QuadrantColors(upright);
  EXPECT_TRUE(fixtures::HasQuadrants(thumbnail, q.topLeft, q.topRight, q.bottomLeft, q.bottomRight,
                                     layout.tolerance + 2));
}

const SampleLayout kLayouts[] = {
    {"RgbShortStrips", PixelKind::Rgb8, 8, false, 16, 0},
    {"RgbTallStrip", PixelKind::Rgb8, 8, false, 100000, 0},
    {"RgbPlanesShortStrips", PixelKind::Rgb8, 8, true, 16, 0},
    {"RgbPlanesTallStrip", PixelKind::Rgb8, 8, true, 100000, 0},
    {"Cmyk8ShortStrips", PixelKind::Cmyk, 8, false, 16, 1},
    {"Cmyk8TallStrip", PixelKind::Cmyk, 8, false, 100000, 1},
    {"Cmyk8PlanesShortStrips", PixelKind::Cmyk, 8, true, 16, 1},
    {"Cmyk8PlanesTallStrip", PixelKind::Cmyk, 8, true, 100000, 1},
    {"Cmyk16ShortStrips", PixelKind::Cmyk, 16, false, 16, 1},
    {"Cmyk16TallStrip", PixelKind::Cmyk, 16, false, 100000, 1},
    {"Cmyk16PlanesShortStrips", PixelKind::Cmyk, 16, true, 16, 1},
    {"Cmyk16PlanesTallStrip", PixelKind::Cmyk, 16, true, 100000, 1},
};

INSTANTIATE_TEST_SUITE_P(
    AllEight, TiffOrientation,
    ::testing::Combine(::testing::Range(1, 9), ::testing::ValuesIn(kLayouts)),
    [](const auto& info) {
      return std::string(std::get<1>(info.param).name) + "Orientation" +
             std::to_string(std::get<0>(info.param));
    });

}  // namespace
