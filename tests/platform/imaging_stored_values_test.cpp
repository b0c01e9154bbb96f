// What a decode and a rewrite keep of the values a file stores: BMP bit fields scaled to 8 bits
// (not shifted, and not read as 0 when wider than 8 bits) for the grid as for a turn, with the
// pixels a cut file lacks black; and a rewrite that reads its new file back and refuses, with
// the file untouched, anything but the file's own samples turned.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTransform>

#include <cmath>

#include <malloc.h>

#include "common/image_fixtures.h"
#include "common/stored_value_pictures.h"
#include "platform/imaging/imaging.h"
#include "platform/testing/test_pictures.h"

namespace {

using fixtures::BmpRecipe;

struct FieldCase {
  const char* name;
  int bits;
  quint32 compression;
  std::array<quint32, 4> masks;
  std::array<int, 3> maxima;  // of red, green and blue
  std::array<std::array<int, 3>, 4> values;  // of the 2 x 2 pixels, row by row
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

QByteArray FieldBmp(const FieldCase& c, int height = 2) {
  BmpRecipe r;
  r.width = 2;
  r.height = height;
  r.bits = c.bits;
  r.compression = c.compression;
  r.masks = c.masks;
  r.value = [&](int x, int y) {
    const auto& v = c.values[size_t((y % 2) * 2 + x)];
    quint32 word = 0;
    for (int ch = 0; ch < 3; ++ch) word |= quint32(v[size_t(ch)]) << std::countr_zero(c.masks[size_t(ch)]);
    return word;
  };
  return fixtures::BmpBytes(r);
}

QRgb Nearest8(const FieldCase& c, int pixel) {
  const auto& v = c.values[size_t(pixel)];
  auto at = [&](int ch) { return int(std::lround(v[size_t(ch)] * 255.0 / c.maxima[size_t(ch)])); };
  return qRgb(at(0), at(1), at(2));
}

class BmpFieldsDecode : public ::testing::TestWithParam<FieldCase> {};

// The values where shifting and bit repetition miss the nearest 8-bit value (5 bits: 3, 7, 24,
// 28; 6 bits: 11 to 15) are among them, and 10-bit 640 (159.5 rounds up).
TEST_P(BmpFieldsDecode, GivesTheNearest8BitValueAndBlackWhereAFileIsCutShort) {
  const FieldCase& c = GetParam();
  QTemporaryDir tmp;
  const QString path = tmp.path() + "/fields.bmp";
  fixtures::WriteBytes(path, FieldBmp(c));
  tw::LoadOptions refusing;
  refusing.refuseDamaged = true;
  for (const tw::LoadOptions& options : {tw::LoadOptions{}, refusing}) {
    const QImage image = tw::LoadImage(path, options);
    ASSERT_EQ(image.size(), QSize(2, 2));
    for (int p = 0; p < 4; ++p)
      EXPECT_EQ(image.pixel(p % 2, p / 2), Nearest8(c, p)) << "pixel " << p;
  }
  // Four rows stored bottom first, cut after the first pixel of the third: the top row and the
  // second row's right pixel are missing and show black, never what memory held; a load that
  // must refuse damage refuses the file.
  QByteArray cut = FieldBmp(c, 4);
  const int rowBytes = (2 * c.bits + 31) / 32 * 4;
  cut.chop(rowBytes + rowBytes / 2);
  const QString cutPath = tmp.path() + "/cut.bmp";
  fixtures::WriteBytes(cutPath, cut);
  ::mallopt(M_PERTURB, 0x5a);
  const QImage partial = tw::LoadImage(cutPath, tw::LoadOptions{});
  ::mallopt(M_PERTURB, 0);
  ASSERT_EQ(partial.size(), QSize(2, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(partial.pixel(x, y), y == 0 || (y == 1 && x == 1) ? qRgb(0, 0, 0) : Nearest8(c, (y % 2) * 2 + x))
          << x << "," << y;
  EXPECT_THROW(tw::LoadImage(cutPath, refusing), tw::ImageDamaged);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, BmpFieldsDecode,
    ::testing::Values(
        FieldCase{"TenBits", 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}, {1023, 1023, 1023},
                  {{{1023, 512, 1}, {640, 0, 1000}, {1, 2, 3}, {300, 600, 900}}}},
        FieldCase{"FiveBits555", 16, 0, {0x7C00, 0x03E0, 0x001F, 0}, {31, 31, 31},
                  {{{31, 23, 0}, {3, 7, 24}, {28, 16, 1}, {0, 31, 15}}}},
        FieldCase{"FiveSixFive", 16, 3, {0xF800, 0x07E0, 0x001F, 0}, {31, 63, 31},
                  {{{31, 63, 0}, {3, 11, 24}, {28, 12, 7}, {23, 15, 31}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A 32-bit BMP without bit fields has no alpha, whatever mask its V5 header names: fourth bytes
// left 0 by its writer do not hide the picture.
TEST(BmpFourthByte, IsUnusedWithoutBitFields) {
  BmpRecipe r;
  r.width = 2;
  r.height = 1;
  r.bits = 32;
  r.headerSize = 124;
  r.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  r.value = [](int x, int) { return x == 0 ? 0x00963200u : 0x80102030u; };
  QTemporaryDir tmp;
  const QString path = tmp.path() + "/v5.bmp";
  fixtures::WriteBytes(path, fixtures::BmpBytes(r));
  const QImage image = tw::LoadImage(path, tw::LoadOptions{});
  EXPECT_FALSE(image.hasAlphaChannel());
  EXPECT_EQ(image.pixel(0, 0), qRgb(0x96, 0x32, 0x00));
  EXPECT_EQ(image.pixel(1, 0), qRgb(0x10, 0x20, 0x30));
}

// ---- The read-back of a rewrite ------------------------------------------------------------

struct RewriteCase {
  const char* name;
  const char* file;
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

QImage Colours(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(20 + 40 * x, 30 + 60 * y, 250 - 30 * x - 20 * y));
  return image;
}

void WriteRgb8(const QString& path) {
  const QImage picture = Colours(5, 3);
  if (path.endsWith(u".bmp")) {
    BmpRecipe r;
    r.width = 5;
    r.value = [&](int x, int y) { return picture.pixel(x, y) & 0xFFFFFFu; };
    fixtures::WriteBytes(path, fixtures::BmpBytes(r));
  } else if (path.endsWith(u".ppm")) {
    std::vector<int> samples;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x)
        for (const int v : {qRed(picture.pixel(x, y)), qGreen(picture.pixel(x, y)), qBlue(picture.pixel(x, y))})
          samples.push_back(v);
    fixtures::WriteBytes(path, fixtures::PpmBytes(5, 3, 255, samples));
  } else {
    tw::TestPictureRecipe recipe;
    recipe.picture = picture;
    tw::WriteTestPicture(path, recipe);
  }
}

class RewriteReadBack : public ::testing::TestWithParam<RewriteCase> {};

// The new file is read back, apart from the decoder that made the picture, before it replaces
// the old one: a picture one sample off, or turned the other way than the turn it is said to
// have had, is refused and the file keeps every byte; the file's own picture turned is written.
TEST_P(RewriteReadBack, RefusesAnythingButTheFilesOwnSamplesTurned) {
  QTemporaryDir tmp;
  const QString path = tmp.path() + "/" + GetParam().file;
  WriteRgb8(path);
  const QByteArray original = fixtures::ReadBytes(path);
  const QImage picture = tw::LoadImage(path, tw::LoadOptions{});
  const QImage clockwise = tw::Rotate(picture, 270);
  QImage offByOne = clockwise;
  offByOne.setPixel(1, 2, offByOne.pixel(1, 2) + 1);  // blue one step up

  EXPECT_THROW(tw::RewritePicture(offByOne, path, tw::SaveParameters{}, tw::Orientation::QuarterClockwise()),
               tw::ImageContentNotKept);
  EXPECT_EQ(fixtures::ReadBytes(path), original);
  EXPECT_THROW(tw::RewritePicture(clockwise, path, tw::SaveParameters{}, tw::Orientation::QuarterCounterClockwise()),
               tw::ImageContentNotKept);
  EXPECT_EQ(fixtures::ReadBytes(path), original);

  tw::RewritePicture(clockwise, path, tw::SaveParameters{}, tw::Orientation::QuarterClockwise());
  EXPECT_EQ(tw::LoadImage(path, tw::LoadOptions{}), clockwise);
}

INSTANTIATE_TEST_SUITE_P(Formats, RewriteReadBack,
                         ::testing::Values(RewriteCase{"Png", "p.png"}, RewriteCase{"Tiff", "t.tif"},
                                           RewriteCase{"Bmp", "b.bmp"}, RewriteCase{"Ppm", "p.ppm"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
