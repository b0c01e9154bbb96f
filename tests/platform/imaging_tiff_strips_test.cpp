// TIFF files whose strips are taller than the thumbnail decode's band (scanners and some
// editors store the whole picture as one strip) are read row by row: the thumbnail is the one
// the same picture stored in ordinary strips gives, in every pixel layout and orientation, with
// the samples interleaved or stored plane after plane, and the decode never needs the strip's
// whole pixels. A header that claims rows or strips of gigabytes is refused without allocating
// them.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>

#include "common/image_fixtures.h"
#include "common/little_memory.h"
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
  EXPECT_LE(fixtures::WorstDifference(fromOne, fromStrips), c.tolerance);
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

// The thumbnail of `path` made with little memory: 0 made, 1 failed (the decode ran out of
// memory), 2 a wrong size.
int ThumbnailExitWithLittleMemory(const QString& path) {
  return ExitWithLittleMemory([&] {
    const QImage thumb = Thumbnail(path);
    return thumb.width() >= kBox && thumb.width() < 2 * kBox ? 0 : 2;
  });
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

// One field of a hand-made TIFF directory: its tag, type (3 SHORT, 4 LONG) and values.
struct TiffField {
  quint16 tag, type;
  QList<quint32> values;
};

// A little-endian TIFF of one directory, made byte by byte so that its fields may claim what no
// writer would. The strips' data follows the directory; StripOffsets is made from it, and so is
// StripByteCounts unless `byteCounts` is given. With `sharedBy` above 0 there are that many
// strips, every one of them pointing at the one block of data in `strips`.
QByteArray HandMadeTiff(QList<TiffField> fields, const QList<QByteArray>& strips,
                        QList<quint32> byteCounts = {}, qsizetype sharedBy = 0) {
  auto put = [](QByteArray& to, quint32 value, int bytes) {
    for (int b = 0; b < bytes; ++b) to.append(char((value >> (8 * b)) & 0xff));
  };
  auto width = [](const TiffField& f) { return f.type == 3 ? 2 : 4; };
  const qsizetype stripCount = sharedBy > 0 ? sharedBy : strips.size();
  if (byteCounts.isEmpty())
    for (qsizetype i = 0; i < stripCount; ++i) byteCounts.append(quint32(strips[sharedBy > 0 ? 0 : i].size()));
  fields.append({273, 4, QList<quint32>(stripCount, 0)});
  fields.append({279, 4, byteCounts});
  std::sort(fields.begin(), fields.end(), [](const TiffField& a, const TiffField& b) { return a.tag < b.tag; });
  // The header, the directory, the values too long for their entries, then the strips.
  const quint32 valuesAt = 8 + 2 + 12 * quint32(fields.size()) + 4;
  quint32 stripAt = valuesAt;
  for (const TiffField& f : fields)
    if (f.values.size() * width(f) > 4) stripAt += quint32(f.values.size() * width(f));
  for (TiffField& f : fields)
    if (f.tag == 273 && sharedBy > 0)
      f.values.fill(stripAt);
    else if (f.tag == 273)
      for (qsizetype i = 0; i < strips.size(); stripAt += quint32(strips[i++].size())) f.values[i] = stripAt;
  QByteArray tiff("II*\0", 4), values;
  put(tiff, 8, 4);
  put(tiff, quint32(fields.size()), 2);
  for (const TiffField& f : fields) {
    QByteArray packed;
    for (const quint32 v : f.values) put(packed, v, width(f));
    put(tiff, f.tag, 2);
    put(tiff, f.type, 2);
    put(tiff, quint32(f.values.size()), 4);
    if (packed.size() <= 4) {
      tiff.append(packed.leftJustified(4, '\0'));
    } else {
      put(tiff, valuesAt + quint32(values.size()), 4);
      values.append(packed);
    }
  }
  put(tiff, 0, 4);
  tiff.append(values);
  for (const QByteArray& strip : strips) tiff.append(strip);
  return tiff;
}

// Files of a few kilobytes whose headers claim buffers of gigabytes: each is refused, with the
// memory of an ordinary decode (a thumbnail, a whole picture, one that is to replace its file),
// never by running out of it.
TEST(TiffHostileHeaders, AreRefusedWithoutAllocatingWhatTheyClaim) {
  struct Case {
    const char* name;
    QByteArray bytes;
    tw::LoadOptions options;
  };
  tw::LoadOptions thumbnail, refusing;
  thumbnail.targetWidth = thumbnail.targetHeight = kBox;
  refusing.refuseDamaged = true;
  QList<QByteArray> planes;  // zlib streams of a 4 x 4 plane each (qCompress puts the size first)
  for (int i = 0; i < 5; ++i) planes.append(qCompress(QByteArray(16, char(40 * i))).mid(4));
  const quint32 planeBytes = quint32(planes[0].size());
  const Case cases[] = {
      // 100000 x 2000 pixels of 15000 samples: each row 1.5 GB, in one PackBits strip (taller
      // than a band, so read row by row), while the thumbnail itself takes a few MB.
      {"rows of 1.5 GB",
       HandMadeTiff({{256, 4, {100000}}, {257, 4, {2000}}, {258, 3, {8}}, {259, 3, {32773}},
                     {262, 3, {2}}, {277, 3, {15000}}},
                    {QByteArray(4096, '\x80')}),
       thumbnail},
      // The same in 16-bit CMYK, which is read row by row at any size.
      {"16-bit CMYK rows of 1.5 GB",
       HandMadeTiff({{256, 4, {100000}}, {257, 4, {2000}}, {258, 3, {16}}, {259, 3, {32773}},
                     {262, 3, {5}}, {277, 3, {7500}}},
                    {QByteArray(4096, '\x80')}),
       thumbnail},
      // A Deflate picture in five planes, of which the fourth is its alpha and the fifth is
      // shown by no decode; that plane's strip claims 3 GB, which the check of every Deflate
      // strip for a rewrite reads.
      {"an unshown plane's strip of 3 GB",
       HandMadeTiff({{256, 4, {4}}, {257, 4, {4}}, {258, 3, {8}}, {259, 3, {8}}, {262, 3, {2}},
                     {277, 3, {5}}, {278, 4, {4}}, {284, 3, {2}}, {338, 3, {0, 0}}},
                    planes, {planeBytes, planeBytes, planeBytes, planeBytes, 3'000'000'000u}),
       refusing},
  };
  QTemporaryDir dir;
  const QString path = dir.filePath("hostile.tif");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::WriteBytes(path, c.bytes);
    // 0 refused, 1 ran out of memory, 2 decoded.
    EXPECT_EQ(ExitWithLittleMemory([&] {
                try {
                  tw::LoadImage(path, c.options);
                  return 2;
                } catch (const tw::ImageError&) {
                  return 0;
                }
              }),
              0);
  }
}

// Before a picture replaces its file, its Deflate strips are inflated to their ends to prove
// them sound (libtiff stops where the rows are filled), but never past their rows: strips that
// all point at one stream holding far more than a row (a file of kilobytes whose check would
// inflate gigabytes) are refused for that at once, while the picture, whose rows decode, still
// shows. Strips whose streams end with their rows are taken, shared or not, and so is a last
// strip padded to a whole strip, as some writers store it.
TEST(TiffDeflateCheck, NoStripIsInflatedPastItsRows) {
  struct Case {
    const char* name;
    QByteArray bytes;
    int height;
    bool sound;
  };
  auto stream = [](qsizetype bytes) { return qCompress(QByteArray(bytes, '\x40')).mid(4); };
  auto layout = [](int height, int rowsPerStrip, const QList<quint32>& bits, quint32 photometric) {
    return QList<TiffField>{{256, 4, {64}}, {257, 4, {quint32(height)}}, {258, 3, bits}, {259, 3, {8}},
                            {262, 3, {photometric}}, {277, 3, {quint32(bits.size())}},
                            {278, 4, {quint32(rowsPerStrip)}}};
  };
  // A sound stream of `bytes` whose data starts after `empty` empty stored blocks (5 bytes each):
  // compressed data far longer than any writer makes for what it holds.
  auto padded = [&](qsizetype bytes, int empty) {
    const QByteArray plain = stream(bytes);
    QByteArray blocks;
    for (int i = 0; i < empty; ++i) blocks.append("\x00\x00\x00\xff\xff", 5);
    return plain.left(2) + blocks + plain.mid(2);
  };
  const auto cmyk16 = layout(200, 1, {16, 16, 16, 16}, 5), rgb8 = layout(200, 1, {8, 8, 8}, 2);
  constexpr qsizetype kMuch = 2 << 20;  // 2 MB, over 4000 rows of either layout
  const Case cases[] = {
      {"16-bit CMYK, 200 strips of one stream of 2 MB", HandMadeTiff(cmyk16, {stream(kMuch)}, {}, 200), 200, false},
      {"8-bit RGB, 200 strips of one stream of 2 MB", HandMadeTiff(rgb8, {stream(kMuch)}, {}, 200), 200, false},
      {"16-bit CMYK, 200 strips of one stream of a row", HandMadeTiff(cmyk16, {stream(64 * 8)}, {}, 200), 200, true},
      {"8-bit RGB, 200 strips of one stream of a row", HandMadeTiff(rgb8, {stream(64 * 3)}, {}, 200), 200, true},
      {"8-bit RGB, 20 strips of a row, each stream padded to 10 KB, past what any row takes",
       HandMadeTiff(layout(20, 1, {8, 8, 8}, 2), QList<QByteArray>(20, padded(64 * 3, 2000))), 20, false},
      {"8-bit RGB, 5 rows in strips of 2, the last padded",
       HandMadeTiff(layout(5, 2, {8, 8, 8}, 2), {stream(2 * 192), stream(2 * 192), stream(2 * 192)}), 5, true},
  };
  tw::LoadOptions refusing;
  refusing.refuseDamaged = true;
  QTemporaryDir dir;
  const QString path = dir.filePath("shared.tif");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::WriteBytes(path, c.bytes);
    const QImage shown = tw::LoadImage(path, tw::LoadOptions{});
    EXPECT_EQ(shown.size(), QSize(64, c.height));
    EXPECT_EQ(shown.pixel(10, c.height - 1), shown.pixel(10, 0)) << "every row decodes alike";
    if (c.sound) {
      EXPECT_EQ(tw::LoadImage(path, refusing).size(), QSize(64, c.height));
    } else {
      EXPECT_THROW(tw::LoadImage(path, refusing), tw::ImageDamaged);
    }
  }
}

}  // namespace
