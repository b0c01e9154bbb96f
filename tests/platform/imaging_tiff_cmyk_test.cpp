// CMYK TIFF files with 16 bits per ink (print work and scanners write them, LZW-compressed with
// the inks interleaved as a rule): their facts read from the header, and their pixels decode,
// whole and reduced for a thumbnail, to the colours the same inks give in 8 bits, in every
// orientation, strip height and arrangement of the inks; a header claiming more pixels than the
// program takes is refused before anything is decoded.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>

#include "common/image_fixtures.h"
#include "platform/imaging/imaging.h"
#include "platform/testing/test_pictures.h"

namespace {

using tw::PixelKind;
using tw::TiffCompression;

constexpr int kBox = 24;

tw::LoadOptions ThumbnailBox() {
  tw::LoadOptions box;
  box.targetWidth = box.targetHeight = kBox;
  return box;
}


// The recipe's picture as a CMYK TIFF with inks of `bits` bits.
QString WriteCmyk(const QString& path, tw::TestPictureRecipe recipe, int bits) {
  recipe.pixels = PixelKind::Cmyk;
  recipe.tiffBitsPerSample = bits;
  tw::WriteTestPicture(path, recipe);
  return path;
}

struct FlatColour {
  const char* name;
  QColor colour;  // the inks: as much black as it is dark, colour inks for the rest
};

void PrintTo(const FlatColour& c, std::ostream* os) { *os << c.name; }

class TiffCmykColour : public ::testing::TestWithParam<FlatColour> {
 protected:
  QTemporaryDir dir;
};

TEST_P(TiffCmykColour, SixteenBitInksGiveTheColourOfTheSameInksInEightBits) {
  const QColor colour = GetParam().colour;
  tw::TestPictureRecipe recipe;
  recipe.picture = QImage(96, 64, QImage::Format_RGB32);
  recipe.picture.fill(colour);
  recipe.compression = TiffCompression::Lzw;
  const QString deep = WriteCmyk(dir.filePath("deep.tif"), recipe, 16);
  const QString plain = WriteCmyk(dir.filePath("plain.tif"), recipe, 8);

  const tw::ImageInfo info = tw::ReadImageInfo(deep);
  EXPECT_EQ(QSize(info.width, info.height), QSize(96, 64));

  const QImage whole = tw::LoadImage(deep, tw::LoadOptions{});
  ASSERT_EQ(whole.size(), QSize(96, 64));
  EXPECT_FALSE(whole.hasAlphaChannel());
  const QImage plainWhole = tw::LoadImage(plain, tw::LoadOptions{});
  const QImage thumbnail = tw::LoadImage(deep, ThumbnailBox());
  ASSERT_FALSE(thumbnail.isNull());
  EXPECT_LT(thumbnail.width(), whole.width()) << "reduced while decoding";
  EXPECT_GE(thumbnail.height(), kBox);
  const QImage plainThumbnail = tw::LoadImage(plain, ThumbnailBox());
  ASSERT_EQ(thumbnail.size(), plainThumbnail.size());

  QImage expected(whole.size(), QImage::Format_RGB32);
  expected.fill(colour);
  EXPECT_LE(fixtures::WorstDifference(whole, expected), 1);
  EXPECT_LE(fixtures::WorstDifference(whole, plainWhole), 1);
  expected = QImage(thumbnail.size(), QImage::Format_RGB32);
  expected.fill(colour);
  EXPECT_LE(fixtures::WorstDifference(thumbnail, expected), 1);
  EXPECT_LE(fixtures::WorstDifference(thumbnail, plainThumbnail), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Inks, TiffCmykColour,
    ::testing::Values(FlatColour{"NoInk", QColor(255, 255, 255)},
                      FlatColour{"BlackOnly", QColor(0, 0, 0)},
                      FlatColour{"HalfBlack", QColor(128, 128, 128)},
                      FlatColour{"MagentaAndYellow", QColor(255, 0, 0)},
                      FlatColour{"CyanYellowAndHalfBlack", QColor(0, 127, 0)},
                      FlatColour{"EveryInk", QColor(150, 90, 40)},
                      FlatColour{"DarkBlue", QColor(20, 30, 110)}),
    [](const auto& info) { return std::string(info.param.name); });

struct InkLayout {
  const char* name;
  int orientation;    // the Orientation tag
  int rowsPerStrip;   // 0: one strip
  bool planes;        // each ink in a plane of its own
};

void PrintTo(const InkLayout& c, std::ostream* os) { *os << c.name; }

class TiffCmykLayout : public ::testing::TestWithParam<InkLayout> {
 protected:
  QTemporaryDir dir;
};

// Compared with the source picture (as the orientation shows it) and with libtiff's own
// conversion of the same picture in 8-bit inks, pixel for pixel.
TEST_P(TiffCmykLayout, DecodesLikeTheEightBitInksOfTheSamePicture) {
  const InkLayout& c = GetParam();
  tw::TestPictureRecipe recipe;
  recipe.picture = fixtures::GradientPicture(120, 80);
  recipe.compression = TiffCompression::Lzw;
  recipe.tiffOrientation = c.orientation;
  recipe.tiffRowsPerStrip = c.rowsPerStrip;
  recipe.tiffSeparatePlanes = c.planes;
  const QString deep = WriteCmyk(dir.filePath("deep.tif"), recipe, 16);
  const QString plain = WriteCmyk(dir.filePath("plain.tif"), recipe, 8);

  const QImage whole = tw::LoadImage(deep, tw::LoadOptions{});
  const QImage shown = fixtures::AsOrientationShows(recipe.picture, c.orientation);
  ASSERT_EQ(whole.size(), shown.size());
  EXPECT_LE(fixtures::WorstDifference(whole, shown), 1);
  EXPECT_LE(fixtures::WorstDifference(whole, tw::LoadImage(plain, tw::LoadOptions{})), 1);

  const QImage thumbnail = tw::LoadImage(deep, ThumbnailBox());
  ASSERT_FALSE(thumbnail.isNull());
  EXPECT_LT(thumbnail.height(), 2 * kBox) << "reduced while decoding";
  EXPECT_LE(fixtures::WorstDifference(thumbnail, tw::LoadImage(plain, ThumbnailBox())), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TiffCmykLayout,
    ::testing::Values(InkLayout{"OneStripTopLeft", 1, 0, false},
                      InkLayout{"StripsTopRight", 2, 16, false},
                      InkLayout{"OneStripBottomRight", 3, 0, false},
                      InkLayout{"StripsBottomLeft", 4, 16, false},
                      InkLayout{"PlanesLeftTop", 5, 0, true},
                      InkLayout{"StripsRightTop", 6, 16, false},
                      InkLayout{"PlanesInStripsRightBottom", 7, 16, true},
                      InkLayout{"PlanesLeftBottom", 8, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A header of 20000 x 15000 pixels (300 megapixels) on a few bytes of data: refused by its size,
// at full size and for a thumbnail, while its facts still read.
TEST(TiffCmykLimits, AClaimOverThePixelCapIsRefusedByItsSize) {
  QTemporaryDir dir;
  tw::TestPictureRecipe recipe;
  recipe.picture = QImage(32, 16, QImage::Format_RGB32);
  recipe.picture.fill(QColor(150, 90, 40));
  recipe.compression = TiffCompression::Lzw;
  const QString path = WriteCmyk(dir.filePath("claims.tif"), recipe, 16);
  tw::SetTestTiffSize(path, 20000, 15000);

  EXPECT_EQ(tw::ReadImageInfo(path).width, 20000);
  for (const tw::LoadOptions& options : {tw::LoadOptions{}, ThumbnailBox()}) {
    try {
      tw::LoadImage(path, options);
      ADD_FAILURE() << "decoded";
    } catch (const tw::ImageError& e) {
      EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
