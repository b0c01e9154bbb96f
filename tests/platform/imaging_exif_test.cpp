// EXIF writing and lossless JPEG turns: round trips, failures that must leave the file
// byte-for-byte as it was, and pixel-exact quadrant moves.
#include "common/image_fixtures.h"
#include "platform/imaging/imaging.h"
#include "platform/file_system.h"
#include "platform/testing/test_media.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

namespace {

using namespace fixtures;

class ImagingExif : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }
  QStringList Leftovers() const {
    // The file-system layer's temporaries are hidden files beside the target.
    return QDir(dir.path()).entryList(QStringList{QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
  }
  QTemporaryDir dir;
};

TEST_F(ImagingExif, XpTextsDateAndOrientationRoundTripWithNonAsciiText) {
  JpegRecipe recipe = Sized(64, 48);
  recipe.orientation = 6;
  recipe.dateTimeOriginal = QStringLiteral("2024:05:06 08:09:10");
  recipe.xpTitle = QStringLiteral("Tarnwick Été 日本 ✓");
  recipe.xpAuthor = QStringLiteral("Zoë Ångström");
  recipe.xpComment = QStringLiteral("Ünïcödé comment");
  recipe.xpKeywords = QStringLiteral("a;b;ß");
  const QString path = WriteJpeg(Path("xp.jpg"), recipe);
  const tw::ImageInfo info = tw::ReadImageInfo(path);
  EXPECT_TRUE(info.hasExif);
  EXPECT_EQ(info.orientation, 6);
  EXPECT_EQ(info.exifDateTimeOriginal, recipe.dateTimeOriginal);
  EXPECT_EQ(info.xpTitle, recipe.xpTitle);
  EXPECT_EQ(info.xpAuthor, recipe.xpAuthor);
  EXPECT_EQ(info.xpComment, recipe.xpComment);
  EXPECT_EQ(info.xpKeywords, recipe.xpKeywords);
  EXPECT_EQ(info.width, 64);

  // Only the edited field changes; an empty text removes the tag.
  tw::ExifEdit edit;
  edit.xpTitle = QString();
  edit.xpComment = QStringLiteral("new");
  tw::WriteExif(path, edit);
  const tw::ImageInfo after = tw::ReadImageInfo(path);
  EXPECT_TRUE(after.xpTitle.isEmpty());
  EXPECT_EQ(after.xpComment, QStringLiteral("new"));
  EXPECT_EQ(after.xpAuthor, recipe.xpAuthor);
  EXPECT_EQ(after.orientation, 6);
}

TEST_F(ImagingExif, TiffFilesTakeXpTextsToo) {
  const QString path = WritePicture(Path("x.tif"), QuadrantPicture(32, 32));
  EXPECT_FALSE(tw::ReadImageInfo(path).hasExif);  // plain TIFF tags are not EXIF
  tw::ExifEdit edit;
  edit.xpTitle = QStringLiteral("Été");
  edit.dateTimeOriginal = QStringLiteral("2020:01:02 03:04:05");
  tw::WriteExif(path, edit);
  const tw::ImageInfo info = tw::ReadImageInfo(path);
  EXPECT_TRUE(info.hasExif);
  EXPECT_EQ(info.xpTitle, QStringLiteral("Été"));
  EXPECT_EQ(tw::LoadImage(path, {}).size(), QSize(32, 32));
}

TEST_F(ImagingExif, FailedWritesLeaveTheFileByteForByteUnchanged) {
  JpegRecipe recipe = Sized(64, 48);
  recipe.xpTitle = QStringLiteral("before");
  const QString path = WriteJpeg(Path("safe.jpg"), recipe);
  const QByteArray before = ReadBytes(path);
  tw::ExifEdit edit;
  edit.xpTitle = QStringLiteral("after");

  // The rename over the original fails.
  for (const auto step : {tw::fs::Operation::OpenTarget, tw::fs::Operation::Fsync, tw::fs::Operation::Rename}) {
    const tw::fs::ScopedFaultHook fail(
        [step](tw::fs::Operation op, const QString&) { return op == step ? EIO : 0; });
    EXPECT_THROW(tw::WriteExif(path, edit), tw::ImageError);
    EXPECT_THROW(tw::LosslessJpegTransform(path, tw::JpegTransform::Rotate180), tw::ImageError);
    EXPECT_EQ(ReadBytes(path), before);
  }

  // Exiv2 refuses: a thumbnail too large for the 64 KiB EXIF segment.
  tw::ExifEdit huge;
  huge.thumbnail = GradientPicture(1600, 1200);
  try {
    tw::WriteExif(path, huge);
    ADD_FAILURE() << "an oversized EXIF segment was written";
  } catch (const tw::ImageError& e) {
    EXPECT_NE(std::string(e.what()).find("safe.jpg"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadBytes(path), before);

  // The temporary cannot be created: the "folder" is a file.
  EXPECT_THROW(tw::WriteExif(path + QStringLiteral("/inner.jpg"), edit), tw::ImageError);

  // Not a picture Exiv2 understands.
  const QString junk = Path("junk.jpg");
  WriteBytes(junk, QByteArray(500, 'j'));
  EXPECT_THROW(tw::WriteExif(junk, edit), tw::ImageError);
  EXPECT_EQ(ReadBytes(junk), QByteArray(500, 'j'));
  EXPECT_TRUE(Leftovers().isEmpty());
  EXPECT_EQ(tw::ReadImageInfo(path).xpTitle, QStringLiteral("before"));
}

TEST_F(ImagingExif, AThumbnailClaimingAHugeSizeCountsAsNone) {
  JpegRecipe recipe = Sized(64, 48);
  recipe.thumbnail = QuadrantPicture(16, 12);
  QByteArray bytes = ReadBytes(WriteJpeg(Path("t.jpg"), recipe));
  const int thumbSof = bytes.indexOf(QByteArray("\xFF\xC0", 2));  // the thumbnail's comes first
  ASSERT_LT(thumbSof, bytes.lastIndexOf(QByteArray("\xFF\xC0", 2)));
  bytes[thumbSof + 5] = bytes[thumbSof + 7] = char(0x20);  // 8192 x 8192
  bytes[thumbSof + 6] = bytes[thumbSof + 8] = char(0x00);
  WriteBytes(Path("huge_thumb.jpg"), bytes);
  const tw::ImageInfo info = tw::ReadImageInfo(Path("huge_thumb.jpg"));
  EXPECT_EQ(info.width, 64);
  EXPECT_TRUE(info.hasExif);
  EXPECT_TRUE(info.exifThumbnail.isNull());
}

// The EXIF thumbnail's own bytes come with the facts: they are the JPEG stored in the file, and
// the decoded thumbnail is their picture.
TEST_F(ImagingExif, TheThumbnailsStoredBytesComeWithItsPicture) {
  JpegRecipe recipe = Sized(64, 48);
  recipe.thumbnail = QuadrantPicture(32, 24);
  const QString path = WriteJpeg(Path("t.jpg"), recipe);
  const tw::ImageInfo info = tw::ReadImageInfo(path);
  ASSERT_FALSE(info.exifThumbnail.isNull());
  ASSERT_FALSE(info.exifThumbnailJpeg.isEmpty());
  EXPECT_TRUE(ReadBytes(path).contains(info.exifThumbnailJpeg));
  EXPECT_TRUE(tw::IsBaselineJpeg(info.exifThumbnailJpeg));
  const QImage decoded = QImage::fromData(info.exifThumbnailJpeg, "JPEG");
  EXPECT_TRUE(decoded.convertToFormat(QImage::Format_RGB32) == info.exifThumbnail);

  JpegRecipe none = Sized(64, 48);
  none.thumbnail = QImage();  // EXIF block without a thumbnail
  const tw::ImageInfo without = tw::ReadImageInfo(WriteJpeg(Path("n.jpg"), none));
  EXPECT_TRUE(without.hasExif);
  EXPECT_TRUE(without.exifThumbnailJpeg.isEmpty());
}

// The orientation tag read alone is the one ReadImageInfo gives, for every file: the eight
// tags, none, a value out of range, an EXIF block without the tag, no EXIF block, a TIFF's own
// tag (not EXIF) and one of its EXIF data, a missing and an unreadable file.
TEST_F(ImagingExif, TheOrientationTagReadAloneIsTheOneTheFactsGive) {
  struct Case {
    QString path;
    int orientation;
  };
  std::vector<Case> cases;
  for (int tag = 1; tag <= 8; ++tag) {
    JpegRecipe recipe = Sized(64, 48);
    recipe.orientation = tag;
    cases.push_back({WriteJpeg(Path(QStringLiteral("t%1.jpg").arg(tag)), recipe), tag});
  }
  cases.push_back({WriteJpeg(Path("none.jpg"), Sized(64, 48)), 0});
  JpegRecipe dated = Sized(64, 48);
  dated.dateTimeOriginal = QStringLiteral("2024:05:06 08:00:00");
  cases.push_back({WriteJpeg(Path("dated.jpg"), dated), 0});
  const QString outOfRange = WriteJpeg(Path("nine.jpg"), dated);
  tw::ExifEdit nine;
  nine.orientation = 9;
  tw::WriteExif(outOfRange, nine);
  cases.push_back({outOfRange, 0});
  cases.push_back({WritePicture(Path("p.png"), QuadrantPicture(32, 32)), 0});
  const QString tiff = WritePicture(Path("x.tif"), QuadrantPicture(32, 32));
  tw::ExifEdit turned;
  turned.orientation = 6;
  tw::WriteExif(tiff, turned);  // a TIFF tag, without an EXIF sub-IFD
  cases.push_back({tiff, 0});
  const QString tiffWithExif = WritePicture(Path("y.tif"), QuadrantPicture(32, 32));
  turned.dateTimeOriginal = QStringLiteral("2024:05:06 08:00:00");
  tw::WriteExif(tiffWithExif, turned);
  cases.push_back({tiffWithExif, 6});
  cases.push_back({Path("missing.jpg"), 0});
  WriteBytes(Path("garbage.jpg"), QByteArray("\xff\xd8\xff\xe1 not really EXIF"));
  cases.push_back({Path("garbage.jpg"), 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(tw::ReadExifOrientation(c.path), c.orientation);
    EXPECT_EQ(tw::ReadExifOrientation(c.path), tw::ReadImageInfo(c.path).orientation);
  }
}

// Only plain baseline JPEGs (sequential Huffman scans of 8-bit grey or YCbCr samples) count.
TEST_F(ImagingExif, BaselineJpegsAreToldFromOtherCodings) {
  const QImage picture = QuadrantPicture(40, 30);
  const auto saved = [&](const QString& name, bool progressive) {
    tw::SaveParameters params;
    params.jpegQuality = 88;
    params.jpegOptimalHuffman = true;
    params.jpegProgressive = progressive;
    tw::SaveImage(picture, Path(name), params);
    return ReadBytes(Path(name));
  };
  // One grey component (our encoder always writes colour).
  EXPECT_TRUE(picture.convertToFormat(QImage::Format_Grayscale8).save(Path("g.jpg"), "JPG"));
  tw::WriteTestCmykJpeg(Path("cmyk.jpg"), 16, 16, 10, 200, 30, 0);
  const QByteArray baseline = saved("b.jpg", false);
  struct Case {
    const char* name;
    QByteArray bytes;
    bool baseline;
  } const cases[] = {
      {"baseline colour", baseline, true},
      {"baseline grey", ReadBytes(Path("g.jpg")), true},
      {"progressive", saved("p.jpg", true), false},
      {"CMYK", ReadBytes(Path("cmyk.jpg")), false},
      {"header cut short", baseline.left(40), false},
      {"not a JPEG", QByteArray(300, 'x'), false},
      {"empty", QByteArray(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tw::IsBaselineJpeg(c.bytes), c.baseline);
  }
}

TEST_F(ImagingExif, ALinkedFileIsRewrittenAndTheLinkKept) {
  const QString target = WriteJpeg(Path("target.jpg"), Sized(32, 32));
  const QString link = Path("link.jpg");
  ASSERT_TRUE(QFile::link(target, link));
  tw::ExifEdit edit;
  edit.xpTitle = QStringLiteral("linked");
  tw::WriteExif(link, edit);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(tw::ReadImageInfo(target).xpTitle, QStringLiteral("linked"));
}

TEST_F(ImagingExif, LosslessTurnMovesTheQuadrantsAndUprightsTheExif) {
  // 64 x 48 is a whole number of 16 x 16 blocks: nothing is trimmed.
  JpegRecipe recipe = Sized(64, 48);
  recipe.quality = 100;
  recipe.orientation = 6;
  recipe.thumbnail = QuadrantPicture(32, 24);
  const QString path = WriteJpeg(Path("turn.jpg"), recipe);
  const QImage before = tw::LoadImage(path, {});

  tw::LosslessJpegTransform(path, tw::JpegTransform::Rotate90Clockwise);
  const QImage after = tw::LoadImage(path, {});
  ASSERT_EQ(after.size(), QSize(48, 64));
  // Turned clockwise: the bottom-left quadrant is now at the top left.
  EXPECT_TRUE(HasQuadrants(after, kBottomLeft, kTopLeft, kBottomRight, kTopRight, 8));
  // Pixel by pixel against the decoded picture turned in memory.
  const QImage expected = tw::Rotate(before, 270);
  int worst = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x) {
      const QColor a = after.pixelColor(x, y), e = expected.pixelColor(x, y);
      worst = std::max({worst, std::abs(a.red() - e.red()), std::abs(a.green() - e.green()),
                        std::abs(a.blue() - e.blue())});
    }
  EXPECT_LE(worst, 24);  // chroma upsampling differs only along the quadrant edges

  const tw::ImageInfo info = tw::ReadImageInfo(path);
  EXPECT_EQ(info.orientation, 1);
  ASSERT_EQ(info.exifThumbnail.size(), QSize(24, 32));
  EXPECT_TRUE(HasQuadrants(info.exifThumbnail, kBottomLeft, kTopLeft, kBottomRight, kTopRight, 30));
}

struct TurnCase {
  tw::JpegTransform op;
  QSize size;
  QColor tl, tr, bl, br;
};

class ImagingLosslessOps : public ImagingExif, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(ImagingLosslessOps, EachTransformPlacesTheQuadrants) {
  const TurnCase c = GetParam();
  JpegRecipe recipe = Sized(64, 48);
  recipe.quality = 100;
  const QString path = WriteJpeg(Path("op.jpg"), recipe);
  tw::LosslessJpegTransform(path, c.op);
  const QImage after = tw::LoadImage(path, {});
  ASSERT_EQ(after.size(), c.size);
  EXPECT_TRUE(HasQuadrants(after, c.tl, c.tr, c.bl, c.br, 8));
  // The shared description of the transform says the same.
  EXPECT_TRUE(HasQuadrants(tw::Apply(QuadrantPicture(64, 48), tw::OrientationOf(c.op)), c.tl, c.tr, c.bl, c.br, 0));
  EXPECT_FALSE(tw::ReadImageInfo(path).hasExif);  // no EXIF block is added to a file without one
}

INSTANTIATE_TEST_SUITE_P(
    Ops, ImagingLosslessOps,
    ::testing::Values(
        TurnCase{tw::JpegTransform::Rotate90Clockwise, {48, 64}, kBottomLeft, kTopLeft, kBottomRight, kTopRight},
        TurnCase{tw::JpegTransform::Rotate90CounterClockwise, {48, 64}, kTopRight, kBottomRight, kTopLeft, kBottomLeft},
        TurnCase{tw::JpegTransform::Rotate180, {64, 48}, kBottomRight, kBottomLeft, kTopRight, kTopLeft},
        TurnCase{tw::JpegTransform::FlipHorizontal, {64, 48}, kTopRight, kTopLeft, kBottomRight, kBottomLeft},
        TurnCase{tw::JpegTransform::FlipVertical, {64, 48}, kBottomLeft, kBottomRight, kTopLeft, kTopRight}),
    [](const auto& i) { return "Op" + std::to_string(i.index); });

// What a turn does to an EXIF thumbnail: a thumbnail shows the stored pixels and turns with
// them, except a portrait one on a picture tagged 2 to 8 whose shape differs from the stored
// picture's (before the turn) by more than 0.08, which shows the picture as the tag stands it:
// it gets the tag's transform undone first.
TEST(ExifThumbnailTurn, FollowsWhatTheThumbnailShows) {
  using O = tw::Orientation;
  const O cw = O::QuarterClockwise(), ccw = O::QuarterCounterClockwise(), half = O::HalfTurn(),
          none = O::Identity(), mirrorX = O::MirrorLeftRight(), transverse{true, true, true};
  struct Row {
    QSize thumbnail, pictureBeforeTurn;
    int orientation;
    O turn, thumbnailTurn;
  };
  const Row rows[] = {
      {{160, 120}, {640, 480}, 6, cw, cw},      // stored as the picture is
      {{120, 160}, {640, 480}, 6, cw, none},    // upright, turned as the tag says
      {{120, 160}, {640, 480}, 6, ccw, half},   // upright, turned against the tag
      {{120, 160}, {640, 480}, 8, ccw, none},
      {{120, 160}, {640, 480}, 8, cw, half},
      {{120, 160}, {640, 480}, 6, half, cw},    // the file then stores the picture upside down
      {{120, 160}, {640, 480}, 6, mirrorX, transverse},
      {{120, 160}, {640, 480}, 1, cw, cw},      // no tag to stand it: it shows the stored pixels
      {{120, 160}, {640, 480}, 3, cw, ccw},     // upright under a half turn: half, then cw
      {{120, 160}, {640, 480}, 5, cw, mirrorX}, // a transpose undone, then cw
      {{120, 160}, {640, 480}, 7, ccw, mirrorX},
      {{120, 160}, {640, 480}, 2, cw, Then(mirrorX, cw)},
      {{160, 120}, {640, 480}, 5, cw, cw},      // shaped like the stored picture
      {{115, 125}, {1000, 1000}, 6, cw, cw},    // 0.92 on 1: within 0.08, the stored pixels
      {{115, 125}, {1000, 992}, 6, cw, none},   // on the trimmed size it would count as upright
      {{160, 120}, {480, 640}, 1, cw, cw},      // letterboxed portrait picture
      {{160, 120}, {480, 640}, 6, cw, cw},      // landscape: never taken as upright
      {{120, 160}, {480, 640}, 6, cw, cw},      // shaped like the stored picture
      {{160, 120}, {6000, 4000}, 6, cw, cw},    // 4:3 on 3:2, still landscape on landscape
      {{120, 160}, {6000, 4000}, 6, cw, none},  // portrait 4:3 on a sideways 3:2 picture
      {{160, 106}, {4000, 6000}, 6, cw, cw},
      {{120, 120}, {640, 480}, 6, cw, cw},      // square: turned, as ever
      {{120, 120}, {480, 480}, 6, cw, cw},
      {{160, 120}, {480, 480}, 6, cw, cw},
      {{120, 160}, {0, 0}, 6, cw, cw},          // nothing known of the picture
  };
  for (const Row& r : rows) {
    const O got = tw::ExifThumbnailTurn(r.thumbnail, r.pictureBeforeTurn, r.orientation, r.turn);
    EXPECT_EQ(got, r.thumbnailTurn) << r.thumbnail.width() << "x" << r.thumbnail.height() << " on "
                                    << r.pictureBeforeTurn.width() << "x" << r.pictureBeforeTurn.height()
                                    << " tagged " << r.orientation;
  }
}

TEST_F(ImagingExif, PartialEdgeBlocksAreTrimmedAndBadInputIsLeftAlone) {
  JpegRecipe recipe = Sized(70, 50);  // not a whole number of 16 x 16 blocks
  const QString path = WriteJpeg(Path("odd.jpg"), recipe);
  tw::LosslessJpegTransform(path, tw::JpegTransform::Rotate90Clockwise);
  const tw::ImageInfo info = tw::ReadImageInfo(path);
  EXPECT_EQ(info.width, 48);   // 50 trimmed to whole blocks, now the width
  EXPECT_EQ(info.height, 70);  // the leading edge keeps all its rows

  const QString png = WritePicture(Path("not.jpg.png"), QuadrantPicture(16, 16));
  const QByteArray before = ReadBytes(png);
  EXPECT_THROW(tw::LosslessJpegTransform(png, tw::JpegTransform::Rotate180), tw::ImageError);
  EXPECT_EQ(ReadBytes(png), before);

  const QString damaged = Path("damaged.jpg");
  QByteArray bytes = ReadBytes(WriteJpeg(Path("d.jpg"), Sized(64, 48)));
  bytes.truncate(bytes.size() / 3);
  WriteBytes(damaged, bytes);
  try {
    tw::LosslessJpegTransform(damaged, tw::JpegTransform::Rotate180);
  } catch (const tw::ImageError&) {
    EXPECT_EQ(ReadBytes(damaged), bytes);
  }
  EXPECT_TRUE(Leftovers().isEmpty());
}

}  // namespace
