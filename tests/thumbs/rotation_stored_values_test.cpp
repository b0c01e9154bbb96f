// A turn by decoding never changes a value the file stores. Every kind of picture a turn once
// rewrote with values it never held, and the controls that are rewritten in place, go through
// the real RotateByDecoding; what comes out is read by ImageMagick's own command, never by the
// decoders under test. Each file either keeps every byte and gets a turned copy holding its
// colours (exact where 8 bits hold them, else as near as 8 bits allow, alpha left out), or
// holds its own values turned, at its own depth, alpha included.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cmath>

#include "common/file_tree_hashes.h"
#include "common/grid_folder.h"
#include "common/image_fixtures.h"
#include "common/stored_value_pictures.h"
#include "platform/imaging/imaging.h"
#include "platform/testing/test_pictures.h"
#include "thumbs/core/lumigrid_shell_processor.h"

namespace {

using fixtures::BmpRecipe;
using fixtures::Rgba16;

constexpr int kW = 4, kH = 3;

// The picture a value function describes, every sample given at `max` and read at 16 bits as
// ImageMagick gives it; `nearest8` first takes each colour to the nearest 8-bit value, as a copy
// must hold it. Alpha is opaque unless the function gives one.
Rgba16 Picture(int max, bool nearest8, const std::function<std::array<int, 4>(int x, int y)>& value) {
  Rgba16 out;
  out.width = kW;
  out.height = kH;
  auto at16 = [&](int v, bool colour) {
    if (nearest8 && colour) return quint16(std::lround(std::lround(v * 255.0 / max) * 257.0));
    return quint16(std::lround(v * 65535.0 / max));
  };
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const std::array<int, 4> v = value(x, y);
      out.pixels.push_back({at16(v[0], true), at16(v[1], true), at16(v[2], true),
                            nearest8 ? quint16(65535) : at16(v[3], false)});
    }
  return out;
}

// Colours every pixel of which differs from the others, so that a turn shows.
std::array<int, 4> Rgb8At(int x, int y) { return {30 + 50 * x, 20 + 70 * y, 200 - 30 * x - 10 * y, 255}; }

enum class Outcome {
  KeptWithCopy,     // the file byte for byte, its colours turned in a BMP copy
  RewrittenInPlace  // the file holds its own values turned, at its own depth
};

struct StoredCase {
  const char* name;
  const char* file;
  Outcome outcome;
  // Writes the file and gives what ImageMagick must read: for a copy, the colours it must hold;
  // in place, the file's own samples.
  Rgba16 (*make)(const QString& path);
};

void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

QByteArray Bmp(BmpRecipe recipe) { return fixtures::BmpBytes(recipe); }

Rgba16 RedBluePalette(const QString& path) {
  BmpRecipe r;
  r.bits = 1;
  r.palette = {qRgb(255, 0, 0), qRgb(0, 0, 255)};
  auto index = [](int x, int y) { return quint32((x + 2 * y) % 3 == 0); };
  r.value = index;
  fixtures::WriteBytes(path, Bmp(r));
  return Picture(255, true, [&](int x, int y) {
    return index(x, y) ? std::array<int, 4>{0, 0, 255, 255} : std::array<int, 4>{255, 0, 0, 255};
  });
}

Rgba16 BlackWhiteBmp(const QString& path) {
  BmpRecipe r;
  r.bits = 1;
  r.palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
  auto index = [](int x, int y) { return quint32((x + 2 * y) % 3 == 0); };
  r.value = index;
  fixtures::WriteBytes(path, Bmp(r));
  return Picture(255, false, [&](int x, int y) {
    const int v = index(x, y) ? 255 : 0;
    return std::array<int, 4>{v, v, v, 255};
  });
}

// 32 bits without bit fields, in a V4 or V5 header naming an alpha mask: the fourth bytes.
Rgba16 Bgrx32(const QString& path, quint32 headerSize, quint32 fourth) {
  BmpRecipe r;
  r.bits = 32;
  r.headerSize = headerSize;
  r.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  auto rgb = [](int x, int y) { return std::array<int, 4>{150, 200, 10 * x + 40 * y, 255}; };
  r.value = [&](int x, int y) {
    const auto c = rgb(x, y);
    return fourth << 24 | quint32(c[0]) << 16 | quint32(c[1]) << 8 | quint32(c[2]);
  };
  fixtures::WriteBytes(path, Bmp(r));
  return Picture(255, true, rgb);
}
Rgba16 Bgrx32V4Fourth128(const QString& path) { return Bgrx32(path, 108, 128); }
Rgba16 Bgrx32V5Fourth0(const QString& path) { return Bgrx32(path, 124, 0); }

// Red, green and blue in 10-bit fields of a 32-bit word.
Rgba16 TenBitFields(const QString& path) {
  BmpRecipe r;
  r.bits = 32;
  r.compression = 3;
  r.masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0};
  auto rgb = [](int x, int y) {
    const int values[kH][kW][3] = {{{1023, 512, 1}, {0, 1023, 700}, {100, 200, 300}, {5, 9, 1000}},
                                   {{880, 20, 640}, {2, 3, 4}, {1022, 511, 513}, {400, 0, 1023}},
                                   {{64, 128, 256}, {900, 800, 700}, {1, 1023, 0}, {333, 666, 999}}};
    return std::array<int, 4>{values[y][x][0], values[y][x][1], values[y][x][2], 1023};
  };
  r.value = [&](int x, int y) {
    const auto c = rgb(x, y);
    return quint32(c[0]) << 20 | quint32(c[1]) << 10 | quint32(c[2]);
  };
  fixtures::WriteBytes(path, Bmp(r));
  return Picture(1023, true, rgb);
}

// 5-bit fields (green of 565 in 6 bits), white 31 and mid values among them.
std::array<int, 4> FiveBits(int x, int y) {
  const int values[kH][kW][3] = {{{31, 23, 0}, {16, 1, 31}, {0, 0, 0}, {23, 31, 16}},
                                 {{2, 4, 8}, {30, 29, 27}, {5, 6, 9}, {10, 20, 25}},
                                 {{31, 31, 31}, {12, 13, 14}, {17, 18, 19}, {21, 22, 26}}};
  return {values[y][x][0], values[y][x][1], values[y][x][2], 31};
}

Rgba16 Bmp555(const QString& path) {
  BmpRecipe r;
  r.bits = 16;  // without bit fields: 5 bits each
  r.value = [](int x, int y) {
    const auto c = FiveBits(x, y);
    return quint32(c[0] << 10 | c[1] << 5 | c[2]);
  };
  fixtures::WriteBytes(path, Bmp(r));
  return Picture(31, true, FiveBits);
}

Rgba16 Bmp565(const QString& path) {
  BmpRecipe r;
  r.bits = 16;
  r.compression = 3;
  r.masks = {0xF800, 0x07E0, 0x001F, 0};
  const auto green = [](int x, int y) { return std::array<int, 6>{63, 46, 0, 32, 1, 62}[size_t(x + y) % 6]; };
  r.value = [&](int x, int y) {
    const auto c = FiveBits(x, y);
    return quint32(c[0] << 11 | green(x, y) << 5 | c[2]);
  };
  fixtures::WriteBytes(path, Bmp(r));
  // Red and blue at 31, green at 63.
  Rgba16 reds = Picture(31, true, FiveBits);
  const Rgba16 greens = Picture(63, true, [&](int x, int y) {
    return std::array<int, 4>{0, green(x, y), 0, 63};
  });
  for (size_t i = 0; i < reds.pixels.size(); ++i) reds.pixels[i][1] = greens.pixels[i][1];
  return reds;
}

std::vector<int> PpmSamples(const std::function<std::array<int, 4>(int, int)>& value) {
  std::vector<int> samples;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < 3; ++c) samples.push_back(value(x, y)[size_t(c)]);
  return samples;
}

std::array<int, 4> Deep(int x, int y) {
  const int values[kH][kW][3] = {{{1000, 1, 2}, {3, 65535, 0}, {32896, 128, 127}, {65534, 257, 256}},
                                 {{40000, 20000, 10000}, {4, 5, 6}, {65280, 65281, 65279}, {12345, 54321, 999}},
                                 {{1, 0, 65535}, {30000, 30001, 30002}, {500, 600, 700}, {60000, 50000, 7}}};
  return {values[y][x][0], values[y][x][1], values[y][x][2], 65535};
}
Rgba16 Ppm16(const QString& path) {
  fixtures::WriteBytes(path, fixtures::PpmBytes(kW, kH, 65535, PpmSamples(Deep)));
  return Picture(65535, true, Deep);
}

// The same 16-bit samples in a PNG, written by ImageMagick from the PPM.
Rgba16 Png16(const QString& path) {
  const QString ppm = path + ".ppm";
  const Rgba16 values = Ppm16(ppm);
  QProcess convert;
  convert.start(fixtures::ImageMagickConvert(), {ppm, QStringLiteral("-depth"), QStringLiteral("16"), "PNG48:" + path});
  EXPECT_TRUE(convert.waitForFinished(60000) && convert.exitCode() == 0);
  QFile::remove(ppm);
  return values;
}

std::array<int, 4> Thousand(int x, int y) {
  const int values[kH][kW][3] = {{{999, 1000, 2}, {3, 0, 1}, {250, 333, 667}, {998, 4, 777}},
                                 {{10, 11, 12}, {995, 996, 997}, {401, 402, 403}, {123, 456, 789}},
                                 {{1000, 0, 1000}, {5, 6, 7}, {888, 777, 666}, {2, 3, 999}}};
  return {values[y][x][0], values[y][x][1], values[y][x][2], 1000};
}
Rgba16 Ppm1000(const QString& path) {
  fixtures::WriteBytes(path, fixtures::PpmBytes(kW, kH, 1000, PpmSamples(Thousand)));
  return Picture(1000, true, Thousand);
}

// A TIFF whose fourth sample is of the given kind; colours under alpha 10 and 0 among them.
std::array<int, 4> UnderAlpha(int x, int y) {
  if (x == 0 && y == 0) return {200, 100, 50, 10};
  if (x == 1 && y == 0) return {200, 100, 50, 0};
  if (x == 2 && y == 1) return {100, 150, 200, 77};
  if (x == 3 && y == 2) return {17, 250, 3, 0};
  const auto c = Rgb8At(x, y);
  return {c[0], c[1], c[2], 255 - 40 * x - 10 * y};
}
Rgba16 RgbaTiff(const QString& path, int extraSample, int bits = 8) {
  QImage picture(kW, kH, QImage::Format_ARGB32);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const auto c = UnderAlpha(x, y);
      picture.setPixel(x, y, qRgba(c[0], c[1], c[2], c[3]));
    }
  tw::TestPictureRecipe recipe;
  recipe.picture = picture;
  recipe.pixels = tw::PixelKind::Rgba8;
  recipe.tiffExtraSample = extraSample;
  recipe.tiffBitsPerSample = bits;  // 16: each value times 257
  recipe.compression = tw::TiffCompression::Lzw;
  tw::WriteTestPicture(path, recipe);
  return Picture(255, extraSample != 2 || bits != 8, UnderAlpha);
}
Rgba16 UnassociatedAlphaTiff(const QString& path) { return RgbaTiff(path, 2); }
Rgba16 UnspecifiedExtraSampleTiff(const QString& path) { return RgbaTiff(path, 0); }
// Premultiplied colours as stored: a copy holds them, never divided by their alpha.
Rgba16 AssociatedAlphaTiff(const QString& path) { return RgbaTiff(path, 1); }
// Deeper than the decode: a copy, whose colours under alpha 0 and 10 are their own, not white's.
Rgba16 UnassociatedAlpha16Tiff(const QString& path) { return RgbaTiff(path, 2, 16); }

Rgba16 Rgb8(const QString& path) {
  QImage picture(kW, kH, QImage::Format_RGB32);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const auto c = Rgb8At(x, y);
      picture.setPixel(x, y, qRgb(c[0], c[1], c[2]));
    }
  tw::TestPictureRecipe recipe;
  recipe.picture = picture;
  recipe.compression = tw::TiffCompression::Lzw;
  tw::WriteTestPicture(path, recipe);
  return Picture(255, false, Rgb8At);
}

class RotationKeepsStoredValues : public ::testing::TestWithParam<StoredCase>,
                                  protected GridFolder {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FolderMade());
    if (fixtures::ImageMagickConvert().isEmpty()) GTEST_SKIP() << "ImageMagick's convert is needed";
  }
};

TEST_P(RotationKeepsStoredValues, KeepsTheFileWithACopyOfItsColoursOrHoldsItsOwnValuesTurned) {
  const StoredCase& c = GetParam();
  const QString path = Path(c.file);
  const Rgba16 values = c.make(path);
  const QByteArray original = fixtures::ReadBytes(path);
  const QString layout = fixtures::ImageMagickLayout(path);
  if (c.outcome == Outcome::RewrittenInPlace) {
    // The independent reader finds in the file the values the fixture wrote.
    ASSERT_EQ(fixtures::ReadWithImageMagick(path), values);
  }

  QString detail;
  const std::uint8_t result = processor.RotateByDecoding(path, 270, &detail);  // clockwise

  const Rgba16 turned = fixtures::TurnedClockwise(values);
  if (c.outcome == Outcome::KeptWithCopy) {
    EXPECT_EQ(result, 2) << detail.toStdString();
    EXPECT_EQ(fixtures::ReadBytes(path), original);
    // Beside it, under its name with ".bmp" (or "_1.bmp", a BMP's own name being taken).
    const QString base = Path(QFileInfo(path).completeBaseName());
    EXPECT_TRUE(detail == base + ".bmp" || detail == base + "_1.bmp") << detail.toStdString();
    EXPECT_EQ(grid.addedFiles, QStringList{detail});
    EXPECT_EQ(fixtures::ReadWithImageMagick(detail), turned);
  } else {
    EXPECT_EQ(result, 0) << detail.toStdString();
    EXPECT_TRUE(grid.addedFiles.isEmpty());
    EXPECT_EQ(fixtures::ReadWithImageMagick(path), turned);
    EXPECT_EQ(fixtures::ImageMagickLayout(path), layout);
  }
  EXPECT_TRUE(HiddenFilesUnder(tmp.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RotationKeepsStoredValues,
    ::testing::Values(
        StoredCase{"BmpOneBitRedAndBlue", "redblue.bmp", Outcome::KeptWithCopy, RedBluePalette},
        StoredCase{"Bmp32NoFieldsV4FourthBytes128", "v4.bmp", Outcome::KeptWithCopy, Bgrx32V4Fourth128},
        StoredCase{"Bmp32NoFieldsV5FourthBytes0", "v5.bmp", Outcome::KeptWithCopy, Bgrx32V5Fourth0},
        StoredCase{"TiffUnassociatedAlpha", "rgba.tif", Outcome::RewrittenInPlace, UnassociatedAlphaTiff},
        StoredCase{"TiffUnspecifiedExtraSample", "extra.tif", Outcome::KeptWithCopy, UnspecifiedExtraSampleTiff},
        StoredCase{"TiffAssociatedAlpha", "assoc.tif", Outcome::KeptWithCopy, AssociatedAlphaTiff},
        StoredCase{"Tiff16BitUnassociatedAlpha", "rgba16.tif", Outcome::KeptWithCopy, UnassociatedAlpha16Tiff},
        StoredCase{"Ppm16Bit", "deep.ppm", Outcome::KeptWithCopy, Ppm16},
        StoredCase{"Pxm16Bit", "deep.pxm", Outcome::KeptWithCopy, Ppm16},
        StoredCase{"Png16Bit", "deep.png", Outcome::KeptWithCopy, Png16},
        StoredCase{"PpmMaxval1000", "thousand.ppm", Outcome::KeptWithCopy, Ppm1000},
        StoredCase{"Bmp32TenBitFields", "tenbits.bmp", Outcome::KeptWithCopy, TenBitFields},
        StoredCase{"Bmp16Bit555", "555.bmp", Outcome::KeptWithCopy, Bmp555},
        StoredCase{"Bmp16Bit565", "565.bmp", Outcome::KeptWithCopy, Bmp565},
        StoredCase{"ControlPngRgb8", "rgb.png", Outcome::RewrittenInPlace, Rgb8},
        StoredCase{"ControlTiffRgb8", "rgb.tif", Outcome::RewrittenInPlace, Rgb8},
        StoredCase{"ControlBmpBlackAndWhite", "bw.bmp", Outcome::RewrittenInPlace, BlackWhiteBmp}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
