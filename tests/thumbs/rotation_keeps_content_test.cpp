// Turning pictures by decoding keeps what the file holds besides its pixels: the EXIF capture
// date and XP texts (naming depends on them), the ICC profile, PNG text chunks and the TIFF
// compression; 24-bit colour and 1-bit pictures are rewritten in place, palette, grey and CMYK
// ones (and files whose content cannot all be carried over) get a turned BMP copy while the
// original stays byte for byte; a failed turn leaves every byte and the mark.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QDir>
#include <QFileInfo>

#include "common/file_tree_hashes.h"
#include "common/grid_folder.h"
#include "common/image_fixtures.h"
#include "platform/file_system.h"
#include "platform/imaging/imaging.h"
#include "platform/testing/test_pictures.h"
#include "thumbs/core/lumigrid_shell_processor.h"

namespace {

using fixtures::kBottomLeft;
using fixtures::kBottomRight;
using fixtures::kTopLeft;
using fixtures::kTopRight;
using tw::PixelKind;
using tw::TiffCompression;

const QString kDate = QStringLiteral("2021:03:04 05:06:07");
const QString kTitle = QStringLiteral("Kai am Hafen – Été");

QImage Load(const QString& path) { return tw::LoadImage(path, tw::LoadOptions{}); }

// Black left half, white right half: a clockwise turn puts black on top.
QImage HalfBlack(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width / 2; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
  return image;
}

enum class Expect { InPlace, Copy };

struct KeepCase {
  const char* name;
  const char* file;
  PixelKind pixels;
  TiffCompression compression;
  bool exif;       // capture date and XP title (PNG: in an eXIf chunk, with orientation 6)
  bool icc;        // an ICC profile
  bool texts;      // PNG text chunks
  Expect expect;
  int bits = 8;    // TIFF: bits per sample
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

class RotationContent : public ::testing::Test, protected GridFolder {
 protected:
  void SetUp() override { ASSERT_TRUE(FolderMade()); }

  QString Write(const KeepCase& c);
  const QByteArray icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
  const QList<QPair<QByteArray, QByteArray>> texts{{"Title", "Harbour at dawn"},
                                                   {"Author", "K. Marsh"},
                                                   {"Software", "Tarnwick test"}};
};

QString RotationContent::Write(const KeepCase& c) {
  tw::TestPictureRecipe recipe;
  const bool bilevel = c.pixels == PixelKind::Bilevel;
  recipe.picture = bilevel ? HalfBlack(32, 16) : fixtures::QuadrantPicture(32, 16);
  recipe.pixels = c.pixels;
  recipe.compression = c.compression;
  recipe.tiffBitsPerSample = c.bits;
  if (c.icc) recipe.icc = icc;
  if (c.texts) recipe.texts = texts;
  const QString path = Path(c.file);
  const bool png = path.endsWith(u".png");
  if (c.exif && png) {
    recipe.exifDate = kDate;
    recipe.exifXpTitle = kTitle;
    recipe.exifOrientation = 6;
  }
  tw::WriteTestPicture(path, recipe);
  if (c.exif && !png) {
    tw::ExifEdit edit;
    edit.dateTimeOriginal = kDate;
    edit.xpTitle = kTitle;
    tw::WriteExif(path, edit);
  }
  return path;
}

class RotationKeepsContent : public RotationContent, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(RotationKeepsContent, TurnsInPlaceKeepingEverythingOrWritesACopy) {
  const KeepCase& c = GetParam();
  const QString path = Write(c);
  const QByteArray original = fixtures::ReadBytes(path);
  const tw::ImageInfo infoBefore = tw::ReadImageInfo(path);
  ASSERT_EQ(infoBefore.exifDateTimeOriginal, c.exif ? kDate : QString());
  TThumbEx* item = grid.AddFileItem(path);
  grid.Mark(item, rotClockwise);

  const tw::FileJobReport report = processor.ApplyRotations(3, 2);

  EXPECT_EQ(report.DoneCount(), 1);
  EXPECT_EQ(item->Rotation, rotNone);
  const QString base = Path(QFileInfo(path).completeBaseName());
  if (c.expect == Expect::Copy) {
    EXPECT_EQ(fixtures::ReadBytes(path), original);
    EXPECT_EQ(grid.addedFiles, QStringList{base + ".bmp"});
    const QImage copy = Load(base + ".bmp");
    ASSERT_EQ(copy.size(), QSize(16, 32));
    if (c.pixels != PixelKind::Grey) {
      EXPECT_TRUE(fixtures::HasQuadrants(copy, kBottomLeft, kTopLeft, kBottomRight, kTopRight, 40));
    }
    return;
  }

  EXPECT_TRUE(grid.addedFiles.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(base + ".bmp"));
  const QImage turned = Load(path);
  ASSERT_EQ(turned.size(), QSize(16, 32));
  if (c.pixels == PixelKind::Bilevel) {
    EXPECT_EQ(qGray(turned.pixel(8, 4)), 0);     // the black left half is now on top
    EXPECT_EQ(qGray(turned.pixel(8, 28)), 255);
  } else {
    EXPECT_TRUE(fixtures::HasQuadrants(turned, kBottomLeft, kTopLeft, kBottomRight, kTopRight));
  }
  const tw::PictureLayout layout = tw::ReadPictureLayout(path);
  EXPECT_EQ(layout.pixels, c.pixels);
  EXPECT_EQ(layout.tiffCompression, c.compression);
  const tw::ImageInfo info = tw::ReadImageInfo(path);
  EXPECT_EQ(info.exifDateTimeOriginal, infoBefore.exifDateTimeOriginal);
  EXPECT_EQ(info.xpTitle, infoBefore.xpTitle);
  if (c.exif) {
    EXPECT_EQ(info.orientation, 1);  // the pixels are stored upright now
  }
  EXPECT_EQ(tw::ReadTestIccProfile(path), c.icc ? icc : QByteArray());
  if (c.texts) {
    EXPECT_EQ(tw::ReadTestPngTexts(path), texts);
  }
  EXPECT_TRUE(HiddenFilesUnder(tmp.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RotationKeepsContent,
    ::testing::Values(
        KeepCase{"TiffLzw", "lzw.tif", PixelKind::Rgb8, TiffCompression::Lzw, true, true, false, Expect::InPlace},
        KeepCase{"TiffDeflate", "deflate.tiff", PixelKind::Rgb8, TiffCompression::Deflate, true, true, false, Expect::InPlace},
        KeepCase{"TiffPackBitsWithAlpha", "alpha.tif", PixelKind::Rgba8, TiffCompression::PackBits, true, false, false, Expect::InPlace},
        KeepCase{"TiffBilevelFaxG4", "fax.tif", PixelKind::Bilevel, TiffCompression::CcittG4, true, false, false, Expect::InPlace},
        KeepCase{"PngWithExifChunkTextsAndProfile", "full.png", PixelKind::Rgb8, TiffCompression::None, true, true, true, Expect::InPlace},
        KeepCase{"PngBilevel", "mono.png", PixelKind::Bilevel, TiffCompression::None, false, false, true, Expect::InPlace},
        KeepCase{"TiffPalette", "palette.tif", PixelKind::Palette, TiffCompression::Lzw, true, true, false, Expect::Copy},
        KeepCase{"TiffGrey", "grey.tif", PixelKind::Grey, TiffCompression::Deflate, true, false, false, Expect::Copy},
        KeepCase{"TiffCmyk", "cmyk.tif", PixelKind::Cmyk, TiffCompression::Lzw, true, false, false, Expect::Copy},
        KeepCase{"TiffCmyk16Bit", "cmyk16.tif", PixelKind::Cmyk, TiffCompression::Lzw, true, true, false, Expect::Copy, 16},
        KeepCase{"PngPalette", "palette.png", PixelKind::Palette, TiffCompression::None, true, true, true, Expect::Copy},
        KeepCase{"PngGrey", "grey.png", PixelKind::Grey, TiffCompression::None, false, false, true, Expect::Copy}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RotationContent, ExifWrittenByExiv2IntoAPngComesThroughUpright) {
  tw::TestPictureRecipe recipe;
  recipe.picture = fixtures::QuadrantPicture(32, 16);
  const QString path = Path("exiv2.png");
  tw::WriteTestPicture(path, recipe);
  tw::ExifEdit edit;
  edit.dateTimeOriginal = kDate;
  edit.xpTitle = kTitle;
  edit.orientation = 8;
  tw::WriteExif(path, edit);

  ASSERT_EQ(processor.RotateByDecoding(path, 90), 0);

  const tw::ImageInfo info = tw::ReadImageInfo(path);
  EXPECT_EQ(info.exifDateTimeOriginal, kDate);
  EXPECT_EQ(info.xpTitle, kTitle);
  EXPECT_EQ(info.orientation, 1);
  EXPECT_TRUE(fixtures::HasQuadrants(Load(path), kTopRight, kBottomRight, kTopLeft, kBottomLeft));
}

TEST_F(RotationContent, ContentThatCannotBeCarriedOverGetsACopy) {
  // A private chunk marked unsafe to copy (upper-case last letter): a rewrite must drop it.
  tw::TestPictureRecipe recipe;
  recipe.picture = fixtures::QuadrantPicture(32, 16);
  recipe.privateChunks = {{"prVT", "only for the program that wrote it"}};
  const QString privatePng = Path("private.png");
  tw::WriteTestPicture(privatePng, recipe);
  // TIFF content under a PNG name: rewriting it "as PNG" would change its format.
  recipe.privateChunks.clear();
  const QString misnamed = Path("misnamed.png");
  tw::WriteTestPicture(Path("misnamed.tif"), recipe);
  ASSERT_TRUE(QFile::rename(Path("misnamed.tif"), misnamed));

  for (const QString& path : {privatePng, misnamed}) {
    const QByteArray original = fixtures::ReadBytes(path);
    QString copy;
    EXPECT_EQ(processor.RotateByDecoding(path, 270, &copy), 2) << path.toStdString();
    EXPECT_EQ(fixtures::ReadBytes(path), original);
    EXPECT_TRUE(fixtures::HasQuadrants(Load(copy), kBottomLeft, kTopLeft, kBottomRight, kTopRight));
  }
}

TEST_F(RotationContent, FailedTurnKeepsEveryByteAndTheMark) {
  tw::TestPictureRecipe recipe;
  recipe.picture = fixtures::QuadrantPicture(64, 32);
  recipe.compression = TiffCompression::Lzw;
  recipe.icc = icc;
  const QString damaged = Path("damaged.tif");
  tw::WriteTestPicture(damaged, recipe);
  QByteArray bytes = fixtures::ReadBytes(damaged);
  bytes.truncate(bytes.size() / 2);  // the pixel data is cut short
  fixtures::WriteBytes(damaged, bytes);
  const QString sound = Path("sound.tif");
  tw::WriteTestPicture(sound, recipe);
  tw::ExifEdit edit;
  edit.dateTimeOriginal = kDate;
  tw::WriteExif(sound, edit);
  const QByteArray soundBytes = fixtures::ReadBytes(sound);
  TThumbEx* damagedItem = grid.AddFileItem(damaged);
  TThumbEx* soundItem = grid.AddFileItem(sound);
  grid.Mark(damagedItem, rotClockwise);
  grid.Mark(soundItem, rotCounterClockwise);
  // The disk refuses to make the rewritten file durable.
  tw::fs::ScopedFaultHook refuse(
      [](tw::fs::Operation op, const QString&) { return op == tw::fs::Operation::Fsync ? EIO : 0; });

  const tw::FileJobReport report = processor.ApplyRotations(3, 2);

  EXPECT_EQ(report.Count(tw::FileOutcome::Failed), 2);
  EXPECT_EQ(damagedItem->Rotation, rotClockwise);
  EXPECT_EQ(soundItem->Rotation, rotCounterClockwise);
  EXPECT_EQ(fixtures::ReadBytes(damaged), bytes);
  EXPECT_EQ(fixtures::ReadBytes(sound), soundBytes);
  EXPECT_TRUE(grid.addedFiles.isEmpty());
  EXPECT_TRUE(HiddenFilesUnder(tmp.path()).isEmpty());
}

}  // namespace
