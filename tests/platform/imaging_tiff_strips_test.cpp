// TIFF files whose strips are taller than the thumbnail decode's band (scanners and some
// editors store the whole picture as one strip) are read row by row: the thumbnail is the one
// the same picture stored in ordinary strips gives, in every pixel layout and orientation, with
// the samples interleaved or stored plane after plane, and the decode never needs the strip's
// whole pixels.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

#include "platform/imaging/imaging.h"
#include "platform/testing/test_pictures.h"

namespace {

// Over 4 megapixels, so that one strip holds more rows than a band of the reduced decode.
constexpr int kW = 2500, kH = 1701, kBox = 160;

QImage Picture(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const bool block = x > width / 3 && x < width / 2 && y > height / 5 && y < height / 3;
      const int alpha = y > height / 2 ? 255 * x / width : 255;  // the lower half fades out
      line[x] = block ? qRgba(20, 40, 230, alpha)
                      : qRgba(x * 255 / width, y * 255 / height, 128 + int(100 * std::sin(x * 0.004)), alpha);
    }
  }
  return image;
}

QImage Thumbnail(const QString& path) {
  tw::LoadOptions box;
  box.jpegScale = 0;
  box.targetWidth = box.targetHeight = kBox;
  return tw::LoadImage(path, box);
}

int WorstDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return worst;
}

struct StripCase {
  const char* name;
  tw::PixelKind pixels;
  tw::TiffCompression compression;
  int orientation;
  int tolerance;  // 0 but for JPEG, whose strips are compressed apart
  bool planes = false;  // each sample in a plane of its own
};

class TiffOneStrip : public ::testing::TestWithParam<StripCase> {
 protected:
  QTemporaryDir dir;
};

TEST_P(TiffOneStrip, ThumbnailIsTheOneOfOrdinaryStrips) {
  const StripCase c = GetParam();
  tw::TestPictureRecipe recipe;
  recipe.picture = Picture(kW, kH);
  recipe.pixels = c.pixels;
  recipe.compression = c.compression;
  recipe.tiffOrientation = c.orientation;
  recipe.tiffSeparatePlanes = c.planes;
  const QString oneStrip = dir.filePath("one.tif"), strips = dir.filePath("strips.tif");
  tw::WriteTestPicture(oneStrip, recipe);
  recipe.tiffRowsPerStrip = 16;
  tw::WriteTestPicture(strips, recipe);

  const QImage fromOne = Thumbnail(oneStrip), fromStrips = Thumbnail(strips);
  ASSERT_FALSE(fromStrips.isNull());
  EXPECT_LT(fromStrips.width(), 2 * kBox);  // reduced while decoding
  ASSERT_EQ(fromOne.size(), fromStrips.size());
  ASSERT_EQ(fromOne.hasAlphaChannel(), fromStrips.hasAlphaChannel());
  EXPECT_LE(WorstDifference(fromOne, fromStrips), c.tolerance);
}

using K = tw::PixelKind;
using C = tw::TiffCompression;
INSTANTIATE_TEST_SUITE_P(
    Layouts, TiffOneStrip,
    ::testing::Values(StripCase{"RgbNone", K::Rgb8, C::None, 1, 0},
                      StripCase{"RgbLzwBottomLeft", K::Rgb8, C::Lzw, 4, 0},
                      StripCase{"RgbJpeg", K::Rgb8, C::Jpeg, 1, 24},
                      StripCase{"RgbaDeflateBottomRight", K::Rgba8, C::Deflate, 3, 0},
                      StripCase{"GreyLzwTopRight", K::Grey, C::Lzw, 2, 0},
                      StripCase{"PalettePackBits", K::Palette, C::PackBits, 1, 0},
                      StripCase{"BilevelFax", K::Bilevel, C::CcittG4, 1, 0},
                      StripCase{"RgbPlanesLzw", K::Rgb8, C::Lzw, 1, 0, true},
                      StripCase{"RgbPlanesNoneLeftBottom", K::Rgb8, C::None, 8, 0, true},
                      StripCase{"RgbaPlanesDeflateTopRight", K::Rgba8, C::Deflate, 2, 0, true},
                      StripCase{"RgbPlanesJpegBottomLeft", K::Rgb8, C::Jpeg, 4, 24, true}),
    [](const auto& i) { return std::string(i.param.name); });

// The process's mapped size now, in bytes.
rlim_t MappedBytes() {
  long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

// The thumbnail of `path` made in a child process that may map only 64 MB more than it has;
// the child's exit code: 0 made, 1 failed (the decode ran out of memory), 2 a wrong size.
int ThumbnailExitWithLittleMemory(const QString& path) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = MappedBytes() + rlim_t(64) * 1024 * 1024;
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    try {
      const QImage thumb = Thumbnail(path);
      _exit(thumb.width() >= kBox && thumb.width() < 2 * kBox ? 0 : 2);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      _exit(1);
    }
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A 48-megapixel picture in one strip (a few MB deflated) holds 144 MB of pixels, in one strip or
// in one strip for each sample's plane, and a file of a few hundred bytes can claim a strip of
// 200 megapixels: no thumbnail may need the strips' pixels whole (once, or band after band).
// Neither may a 24-megapixel one in 16-bit CMYK (192 MB of inks, 96 MB decoded whole), which
// libtiff's RGBA conversion does not take.
TEST(TiffOneStripMemory, ThumbnailNeverHoldsTheWholeStrip) {
  QTemporaryDir dir;
  const QString scan = dir.filePath("scan.tif"), planes = dir.filePath("planes.tif"),
                claims = dir.filePath("claims.tif"), inks = dir.filePath("inks.tif");
  tw::TestPictureRecipe recipe;
  recipe.picture = QImage(8000, 6000, QImage::Format_RGB32);
  for (int y = 0; y < recipe.picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(recipe.picture.scanLine(y));
    for (int x = 0; x < recipe.picture.width(); ++x) line[x] = qRgb(x / 32, y / 24, 128);
  }
  recipe.compression = tw::TiffCompression::Deflate;
  tw::WriteTestPicture(scan, recipe);
  recipe.tiffSeparatePlanes = true;
  tw::WriteTestPicture(planes, recipe);
  recipe.picture = recipe.picture.copy(0, 0, 6000, 4000);
  recipe.tiffSeparatePlanes = false;
  recipe.pixels = tw::PixelKind::Cmyk;
  recipe.tiffBitsPerSample = 16;
  tw::WriteTestPicture(inks, recipe);
  recipe.picture = QImage();
  tw::WriteTestTiffClaimingSize(claims, 16384, 12207);
  EXPECT_EQ(ThumbnailExitWithLittleMemory(scan), 0);
  EXPECT_EQ(ThumbnailExitWithLittleMemory(planes), 0);
  EXPECT_EQ(ThumbnailExitWithLittleMemory(inks), 0);
  // Made up rows or an error are both fine here; running out of memory is not.
  EXPECT_NE(ThumbnailExitWithLittleMemory(claims), 1);
}

}  // namespace
