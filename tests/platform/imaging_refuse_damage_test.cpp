// Loads that refuse damaged data: every decoder that reads past damage (making up the rest)
// says so when asked (tw::ImageDamaged), while an ordinary load still gives the picture for
// viewing; sound files of the same kinds are never taken for damaged ones; and rewrites that
// read the file's data again (a lossless JPEG turn, a PNG rewrite carrying its chunks) refuse
// damaged data with the same error, leaving the file as it was.
#include <gtest/gtest.h>

#include <cstdio>

#include <QTemporaryDir>
#include <QTransform>
#include <QtEndian>

#include <cstdint>

#include <malloc.h>
#include <functional>

#include "common/damaged_pictures.h"
#include "common/image_fixtures.h"
#include "common/little_memory.h"
#include "platform/imaging/imaging.h"

namespace {

using fixtures::Damage;

struct DecoderCase {
  const char* name;
  const char* file;
  Damage damage;
};

void PrintTo(const DecoderCase& c, std::ostream* os) { *os << c.name; }

class RefuseDamage : public ::testing::TestWithParam<DecoderCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp_.isValid()); }
  QString Path(const char* name) const { return tmp_.path() + "/" + name; }
  static tw::LoadOptions Refusing() {
    tw::LoadOptions options;
    options.refuseDamaged = true;
    return options;
  }

  QTemporaryDir tmp_;
};

TEST_P(RefuseDamage, DamagedDataIsRefusedOnlyWhenAskedAndSoundDataNever) {
  const DecoderCase& c = GetParam();
  const QString path = Path(c.file);
  fixtures::WriteIntact(path, c.damage);
  EXPECT_EQ(tw::LoadImage(path, Refusing()).size(), QSize(fixtures::kDamagedWidth, fixtures::kDamagedHeight));

  fixtures::WriteDamaged(path, c.damage);
  EXPECT_EQ(tw::LoadImage(path, tw::LoadOptions{}).size(),
            QSize(fixtures::kDamagedWidth, fixtures::kDamagedHeight))
      << "a damaged picture still shows";
  tw::LoadOptions thumbnail;  // the row-by-row reduced decode of a thumbnail reads past it too
  thumbnail.targetWidth = thumbnail.targetHeight = 16;
  EXPECT_FALSE(tw::LoadImage(path, thumbnail).isNull());
  EXPECT_THROW(tw::LoadImage(path, Refusing()), tw::ImageDamaged);
}

INSTANTIATE_TEST_SUITE_P(
    Decoders, RefuseDamage,
    ::testing::Values(DecoderCase{"TiffLzw", "lzw.tif", Damage::TiffLzwStripsZeroed},
                      DecoderCase{"TiffDeflate", "deflate.tif", Damage::TiffDeflateStripsZeroed},
                      DecoderCase{"TiffPackBits", "packbits.tif", Damage::TiffPackBitsStripsZeroed},
                      DecoderCase{"TiffJpeg", "jpeg.tif", Damage::TiffJpegStripsZeroed},
                      DecoderCase{"TiffCmyk16Lzw", "cmyk16.tif", Damage::TiffCmyk16LzwStripsZeroed},
                      DecoderCase{"PngTextCrc", "text.png", Damage::PngTextCrcBroken},
                      // libpng takes the rows the header declares and calls the rest a benign
                      // error, which it otherwise only warns of.
                      DecoderCase{"PngRowsPastItsHeight", "long.png", Damage::PngRowsPastItsHeight},
                      DecoderCase{"Bmp", "cut.bmp", Damage::BmpCut},
                      DecoderCase{"Jpeg", "zeroed.jpg", Damage::JpegScanZeroed}),
    [](const ::testing::TestParamInfo<DecoderCase>& info) { return std::string(info.param.name); });

// A BMP of Rows rows of Width 24-bit pixels (4: 12 bytes a row), with its header's fields as given and
// DataBytes bytes of pixel data after it. InfoSize 12 is the OS/2 core header (16-bit fields).
struct BmpHeader {
  const char* name;
  quint32 infoSize = 40;
  qint64 width = 4;  // written as 32 bits (16 in a core header)
  qint64 height = 2;
  quint16 bits = 24;
  quint32 dataStart = 0;  // 0: right after the headers
  int dataBytes = 24;
  bool sound = false;  // a picture the reader shows; every other one is refused
};

QByteArray BmpBytes(const BmpHeader& h) {
  const int infoSize = h.infoSize == 12 ? 12 : 40;
  const quint32 start = h.dataStart ? h.dataStart : quint32(14 + infoSize);
  QByteArray b(14 + infoSize, '\0');
  auto* p = reinterpret_cast<uchar*>(b.data());
  p[0] = 'B';
  p[1] = 'M';
  qToLittleEndian<quint32>(quint32(b.size() + h.dataBytes), p + 2);
  qToLittleEndian<quint32>(start, p + 10);
  qToLittleEndian<quint32>(h.infoSize, p + 14);
  if (infoSize == 12) {
    qToLittleEndian<quint16>(quint16(h.width), p + 18);
    qToLittleEndian<quint16>(quint16(h.height), p + 20);
    qToLittleEndian<quint16>(1, p + 22);
    qToLittleEndian<quint16>(h.bits, p + 24);
  } else {
    qToLittleEndian<quint32>(quint32(h.width), p + 18);
    qToLittleEndian<quint32>(quint32(h.height), p + 22);
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(h.bits, p + 28);  // compression 0: uncompressed
  }
  for (int i = 0; i < h.dataBytes; ++i) b.append(char(i * 37));
  return b;
}

// The check that an uncompressed BMP is not cut short reads the header before anything else
// does: values at the ends of their ranges must be judged, never computed with unbounded (the
// undefined-behaviour sanitizer run fails on an overflow here).
TEST(RefuseDamageBmp, HostileHeadersAreRefusedAndSoundOnesRead) {
  const qint64 kMin = INT32_MIN, kMax = INT32_MAX;
  const BmpHeader cases[] = {
      {"sound, bottom-up", 40, 4, 2, 24, 0, 24, true},
      {"sound, top-down", 40, 4, -2, 24, 0, 24, true},
      {"sound, OS/2 core header", 12, 4, 2, 24, 0, 24, true},
      {"sound, 8 bits after a colour table", 40, 4, 2, 8, 54 + 1024, 1024 + 8, true},
      {"sound, OS/2 core header, 8 bits after a colour table", 12, 4, 2, 8, 26 + 768, 768 + 8, true},
      {"sound, 5 pixels wide: rows padded to 16 bytes", 40, 5, 2, 24, 0, 32, true},
      {"data offset 2^31", 40, 4, 2, 24, 0x80000000u, 24},
      {"data offset inside the headers", 40, 4, 2, 24, 14},
      {"a row short", 40, 4, 2, 24, 0, 12},
      {"OS/2 core header a row short", 12, 4, 2, 24, 0, 12},
      {"height -2^31", 40, 4, kMin},
      {"width -2^31", 40, kMin, 2},
      {"width -1", 40, -1, 2},
      {"height -1, no data", 40, 4, -1, 24, 0, 0},
      {"width and height near 2^31", 40, kMax, 0x7fffc950, 24, 0, 0},
      {"width and height 2^31 - 1, 65535 bits", 40, kMax, kMax, 65535, 0, 0},
      {"65535 bits per pixel", 40, 4, 2, 65535},
      {"data offset near 4 GiB", 40, 4, 2, 24, 0xffffffffu},
      {"data offset 256 bytes short of 4 GiB", 40, 4, 4, 24, 0xffffff00u, 48},
      {"data offset past the file's end", 40, 4, 4, 24, 0x7fffff00u, 48},
      {"OS/2 core header at its largest", 12, 0xffff, 0xffff, 0xffff, 0, 0},
  };
  QTemporaryDir tmp;
  tw::LoadOptions refusing;
  refusing.refuseDamaged = true;
  ::mallopt(M_PERTURB, 0x5a);  // new memory holds 0xa5 bytes, which no data here makes
  for (const BmpHeader& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = tmp.path() + "/hostile.bmp";
    fixtures::WriteBytes(path, BmpBytes(c));
    if (c.sound) {
      EXPECT_EQ(tw::LoadImage(path, refusing).size(), QSize(int(c.width), 2));
    } else {
      EXPECT_THROW(tw::LoadImage(path, refusing), tw::ImageError);
    }
    // Loaded for viewing, the same header is refused or gives a picture with every row either
    // read from the file or cleared: none holds what the memory held before.
    QImage viewed;
    try {
      viewed = tw::LoadImage(path, tw::LoadOptions{});
    } catch (const tw::ImageError&) {
      continue;
    }
    EXPECT_FALSE(c.sound && viewed.size() != QSize(int(c.width), 2));
    int unwritten = 0;
    for (int y = 0; y < viewed.height(); ++y)
      for (int x = 0; x < viewed.width(); ++x) unwritten += (viewed.pixel(x, y) & 0xffffff) == 0xa5a5a5;
    EXPECT_EQ(unwritten, 0);
  }
  ::mallopt(M_PERTURB, 0);
}

// A header that claims more pixels than any picture is refused before a picture of that size is
// made, also where the reader gives no valid size: the OS/2 core header's 16-bit height, read
// signed, says "top-down" with a negative one. The reader itself takes up to 16384 x 16384
// pixels; 16000 x 16000 are 256 million, 1 GB in colour. With little memory, a picture made
// first fails for want of memory, not for its size.
TEST(RefuseDamageBmp, AHeaderClaimingTooManyPixelsIsRefusedBeforeTheyAreMade) {
  QTemporaryDir tmp;
  const QString path = tmp.path() + "/claims.bmp";
  fixtures::WriteBytes(path, BmpBytes({"OS/2 core header, 16000 x -16000", 12, 16000, -16000, 24, 0, 48}));
  const int exit = ExitWithLittleMemory([&] {
    try {
      tw::LoadImage(path, tw::LoadOptions{});
    } catch (const tw::ImageError& e) {
      if (QString::fromUtf8(e.what()).contains(QLatin1String("too large"))) return 0;
      std::fprintf(stderr, "%s\n", e.what());
      return 2;
    }
    return 3;
  });
  EXPECT_EQ(exit, 0) << "2: refused for another reason, 3: not refused";
}

// Rows of `image` that are black (cleared) where `cleared` says they should be, and the others
// not: the first row that is not as it should be, or -1.
int FirstRowNotAsExpected(const QImage& image, const std::function<bool(int)>& cleared) {
  for (int y = 0; y < image.height(); ++y) {
    bool black = true;
    for (int x = 0; x < image.width(); ++x) black = black && (image.pixel(x, y) & 0xffffff) == 0;
    if (black != cleared(y)) return y;
  }
  return -1;
}

// A cut-short BMP still shows for viewing, with the rows it holds; the rows it does not hold
// are cleared, never left as whatever the memory held before (which a turned copy would store).
// glibc's allocator is told to fill new memory with a pattern, so such rows would show it.
TEST(RefuseDamageBmp, ACutPicturesMissingRowsAreClearedWhereverTheyLie) {
  struct Case {
    BmpHeader header;
    int rows;  // as the reader gives them
    int missingFrom, missingTo;  // the image's rows the file does not hold, [from, to)
  };
  // Rows of 4 pixels, of 12 bytes at 24 bits: bottom-up files hold the bottom rows first.
  const Case cases[] = {
      {{"bottom-up", 40, 4, 4, 24, 0, 24 + 7}, 4, 0, 2},  // two whole rows and part of a third
      {{"top-down", 40, 4, -4, 24, 0, 24 + 7}, 4, 2, 4},
      {{"OS/2 core header, bottom-up", 12, 4, 100, 24, 0, 50 * 12}, 100, 0, 50},
      // The core header's 16-bit height is signed as well, negative for rows stored top-down:
      // 0xff9c is 100 rows and 0x8064 32668, never 65436 or 32868 rows bottom-up.
      {{"OS/2 core header, height 0xff9c", 12, 4, -100, 24, 0, 50 * 12}, 100, 50, 100},
      {{"OS/2 core header, height 0x8064", 12, 4, -32668, 24, 0, 50 * 12}, 32668, 50, 32668},
      // A data offset that points before the end of the headers and colour table is passed over:
      // the reader takes the data from there, and the file holds fewer rows than the offset says.
      {{"data offset inside the headers", 40, 4, 4, 24, 14, 24}, 4, 0, 2},
      {{"8 bits, data offset inside the colour table", 40, 4, 4, 8, 54, 1024 + 8}, 4, 0, 2},
      // Rows of 5 pixels take 15 bytes and are padded to 16: two rows and all but the padding
      // of a third.
      {{"5 pixels wide", 40, 5, 4, 24, 0, 2 * 16 + 15}, 4, 0, 2},
      // At 4 bits they take 3 bytes, padded to 4; the reader fills the rows it does not read
      // with the table's first colour, so only this count clears them.
      {{"4 bits, 5 pixels wide", 40, 5, 4, 4, 54 + 64, 64 + 2 * 4 + 3}, 4, 0, 2},
      // The reader takes an offset at or past 2^31 for none and reads the rows after the headers.
      {{"data offset 2^31, every row after the headers", 40, 4, 4, 24, 0x80000000u, 48}, 4, 0, 0},
  };
  QTemporaryDir tmp;
  ::mallopt(M_PERTURB, 0x5a);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header.name);
    const QString path = tmp.path() + "/cut.bmp";
    fixtures::WriteBytes(path, BmpBytes(c.header));
    const QImage image = tw::LoadImage(path, tw::LoadOptions{});
    ASSERT_EQ(image.size(), QSize(int(c.header.width), c.rows));
    EXPECT_EQ(FirstRowNotAsExpected(image, [&](int y) { return y >= c.missingFrom && y < c.missingTo; }), -1);
  }
  ::mallopt(M_PERTURB, 0);
}

// A 4 x 3 BMP of 32-bit bit fields with a V4 (108-byte) or V5 (124-byte) info header as GIMP
// writes one: the red, green, blue and alpha masks inside the header, the rows right after it,
// bottom-up. Pixel (x, y) is red 40x + 10, green 50y + 20, blue 200, alpha 255 or, without an
// alpha mask, an unused 0.
QByteArray BitFieldBmp(quint32 infoSize, quint32 alphaMask) {
  QByteArray b(14 + int(infoSize), '\0');
  auto* p = reinterpret_cast<uchar*>(b.data());
  p[0] = 'B';
  p[1] = 'M';
  qToLittleEndian<quint32>(14 + infoSize + 4 * 3 * 4, p + 2);
  qToLittleEndian<quint32>(14 + infoSize, p + 10);
  qToLittleEndian<quint32>(infoSize, p + 14);
  qToLittleEndian<qint32>(4, p + 18);
  qToLittleEndian<qint32>(3, p + 22);
  qToLittleEndian<quint16>(1, p + 26);
  qToLittleEndian<quint16>(32, p + 28);
  qToLittleEndian<quint32>(3, p + 30);  // bit fields
  qToLittleEndian<quint32>(4 * 3 * 4, p + 34);
  qToLittleEndian<quint32>(2835, p + 38);
  qToLittleEndian<quint32>(2835, p + 42);
  qToLittleEndian<quint32>(0x00ff0000, p + 54);
  qToLittleEndian<quint32>(0x0000ff00, p + 58);
  qToLittleEndian<quint32>(0x000000ff, p + 62);
  qToLittleEndian<quint32>(alphaMask, p + 66);
  qToLittleEndian<quint32>(0x73524742, p + 70);  // 'sRGB'
  if (infoSize == 124) qToLittleEndian<quint32>(4, p + 122);  // rendering intent: pictures
  for (int y = 2; y >= 0; --y)
    for (int x = 0; x < 4; ++x) {
      const char pixel[4] = {char(200), char(50 * y + 20), char(40 * x + 10),
                             char(alphaMask ? 255 : 0)};
      b.append(pixel, 4);
    }
  return b;
}

// Bit masks inside a V4 or V5 header are no masks after it: such a file is sound, every row of
// it read (the top one too), and left as it is by a rewrite, which would store it otherwise.
TEST(RefuseDamageBmp, BitFieldsInsideAV4OrV5HeaderAreReadWholeAndNotRewrittenAsAnotherLayout) {
  struct Case {
    const char* name;
    quint32 infoSize, alphaMask;
  };
  const Case cases[] = {{"V5, X8R8G8B8", 124, 0}, {"V4, X8R8G8B8", 108, 0},
                        {"V5, A8R8G8B8", 124, 0xff000000u}};
  QTemporaryDir tmp;
  tw::LoadOptions refusing;
  refusing.refuseDamaged = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = tmp.path() + "/gimp.bmp";
    fixtures::WriteBytes(path, BitFieldBmp(c.infoSize, c.alphaMask));
    for (const tw::LoadOptions& options : {tw::LoadOptions{}, refusing}) {
      const QImage image = tw::LoadImage(path, options);
      ASSERT_EQ(image.size(), QSize(4, 3));
      int wrong = 0;
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) wrong += image.pixel(x, y) != qRgb(40 * x + 10, 50 * y + 20, 200);
      EXPECT_EQ(wrong, 0);
    }
    // Written back it would be a 24-bit BMP with a 40-byte header: 32 bits a pixel and the
    // header's colour space would be gone, so a turn leaves it and makes a copy.
    const QByteArray bytes = fixtures::ReadBytes(path);
    const QImage turned = tw::LoadImage(path, refusing).transformed(QTransform().rotate(90));
    EXPECT_THROW(tw::RewritePicture(turned, path, tw::SaveParameters{}, tw::Orientation::QuarterClockwise()),
                 tw::ImageContentNotKept);
    EXPECT_EQ(fixtures::ReadBytes(path), bytes);
  }
}

// Run-length data is not measured before it is decoded: the pixels of a cut-short 8-bit RLE
// picture that its data never reaches are black, neither the first colour of its table (white
// here) nor what the memory held. Its bottom row is 4 pixels of colour 1, then the data ends.
// A 4 x 4 RLE8 BMP with the colour table `table` (4 bytes a colour) whose data holds one run of
// four pixels of colour 1 at the end of the bottom row, then ends: the three rows above are never
// reached.
QByteArray CutRunLengthBmp(const QByteArray& table) {
  QByteArray b(14 + 40, '\0');
  auto* p = reinterpret_cast<uchar*>(b.data());
  p[0] = 'B';
  p[1] = 'M';
  qToLittleEndian<quint32>(quint32(14 + 40 + table.size() + 4), p + 2);
  qToLittleEndian<quint32>(quint32(14 + 40 + table.size()), p + 10);
  qToLittleEndian<quint32>(40, p + 14);
  qToLittleEndian<qint32>(4, p + 18);
  qToLittleEndian<qint32>(4, p + 22);
  qToLittleEndian<quint16>(1, p + 26);
  qToLittleEndian<quint16>(8, p + 28);
  qToLittleEndian<quint32>(1, p + 30);  // RLE8
  qToLittleEndian<quint32>(quint32(table.size() / 4), p + 46);
  b.append(table);
  b.append("\x04\x01\0\0", 4);  // four pixels of colour 1, end of the row; then the data ends
  return b;
}

TEST(RefuseDamageBmp, PixelsACutRunLengthPictureNeverReachesAreBlack) {
  QTemporaryDir tmp;
  const QString path = tmp.path() + "/cut-rle.bmp";
  const QByteArray whiteAndRed("\xff\xff\xff\0\0\0\xff\0", 8);
  fixtures::WriteBytes(path, CutRunLengthBmp(whiteAndRed));
  ::mallopt(M_PERTURB, 0x5a);
  const QImage image = tw::LoadImage(path, tw::LoadOptions{});
  ::mallopt(M_PERTURB, 0);
  ASSERT_EQ(image.size(), QSize(4, 4));
  int wrong = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      wrong += (image.pixel(x, y) & 0xffffff) != (y == 3 ? 0xff0000u : 0u);
  EXPECT_EQ(wrong, 0);
}

// A cut run-length picture is damaged for a load that is to replace its file: the pixels its
// data never reaches are told by two reads, by their indices and not by their colours, so that
// a table whose first and last colours are the same (index 0 and 255 both white) hides nothing.
TEST(RefuseDamageBmp, ACutRunLengthPictureIsRefusedWhateverItsTableHolds) {
  for (const int colours : {2, 256}) {
    SCOPED_TRACE(colours);
    QByteArray entries(4 * colours, '\0');
    for (int i = 0; i < colours; ++i) {
      const bool white = i == 0 || i == 255;
      entries[4 * i] = entries[4 * i + 1] = entries[4 * i + 2] = char(white ? 0xff : i == 1 ? 0 : i);
      if (i == 1) entries[4 * i + 2] = char(0xff);  // red
    }
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/cut-rle.bmp";
    fixtures::WriteBytes(path, CutRunLengthBmp(entries));
    tw::LoadOptions refusing;
    refusing.refuseDamaged = true;
    EXPECT_THROW(tw::LoadImage(path, refusing), tw::ImageDamaged);
    const QImage image = tw::LoadImage(path, tw::LoadOptions{});
    ASSERT_EQ(image.size(), QSize(4, 4));
    EXPECT_EQ(image.pixel(0, 3) & 0xffffff, 0xff0000u);
    EXPECT_EQ(image.pixel(0, 0) & 0xffffff, 0u);
  }
}

// Rewrites that read the file's own data again as they write: a lossless JPEG turn, which would
// carry the damage into the file, and a PNG rewrite, which carries the file's chunks over and
// would drop one whose checksum is broken. Both refuse, and the file keeps every byte.
TEST(RefuseDamageRewrite, ARewriteThroughDamagedDataIsRefusedWithTheFileUntouched) {
  struct Case {
    const char* file;
    Damage damage;
    std::function<void(const QString&)> rewrite;
  };
  const Case cases[] = {
      {"zeroed.jpg", Damage::JpegScanZeroed,
       [](const QString& path) { tw::LosslessJpegTransform(path, tw::JpegTransform::Rotate90Clockwise); }},
      {"text.png", Damage::PngTextCrcBroken,
       [](const QString& path) {
         const QImage picture = tw::LoadImage(path, tw::LoadOptions{});
         tw::RewritePicture(picture.transformed(QTransform().rotate(90)), path, tw::SaveParameters{},
                            tw::Orientation::QuarterClockwise());
       }},
  };
  QTemporaryDir tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = tmp.path() + "/" + c.file;
    const QByteArray damaged = fixtures::WriteDamaged(path, c.damage);
    EXPECT_THROW(c.rewrite(path), tw::ImageDamaged);
    EXPECT_EQ(fixtures::ReadBytes(path), damaged);
  }
}

}  // namespace
