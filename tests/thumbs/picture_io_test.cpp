// Loading with the program's fixed settings, saving without profiles, and keeping the EXIF
// thumbnail in step with the picture.
#include "common/image_fixtures.h"
#include "platform/imaging/imaging.h"
#include "platform/testing/test_media.h"
#include "thumbs/core/picture_io.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QTemporaryDir>

namespace {

using namespace fixtures;

class PictureIo : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }
  QTemporaryDir dir;
};

// The compressed picture data from the first scan onwards: unchanged when only the EXIF block
// was rewritten.
// The last start-of-scan marker is the picture's (the EXIF thumbnail has its own earlier one).
QByteArray ScanData(const QByteArray& jpeg) { return jpeg.mid(jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2))); }

TEST_F(PictureIo, LoadWithRawParametersSetsTheFixedValuesAndKeepsTheCallersOnes) {
  const QString path = WriteJpeg(Path("a.jpg"), Sized(800, 600));
  tw::LoadOptions o;
  o.jpegScale = 0;
  o.targetWidth = o.targetHeight = 100;
  o.rawHalfSize = true;
  const QImage image = LoadWithRawParameters(o, path);
  EXPECT_EQ(image.size(), QSize(200, 150));  // the caller's box: 1/4 still covers 100 x 100
  EXPECT_EQ(o.iconBackground, QColor(255, 255, 255));
  EXPECT_DOUBLE_EQ(o.raw.gamma, 0.6);
  EXPECT_DOUBLE_EQ(o.raw.bright, 1.0);
  EXPECT_DOUBLE_EQ(o.raw.redScale, 1.0);
  EXPECT_DOUBLE_EQ(o.raw.blueScale, 1.0);
  EXPECT_TRUE(o.raw.quickInterpolate);
  EXPECT_TRUE(o.raw.useAutoWB);
  EXPECT_FALSE(o.raw.useCameraWB);
  EXPECT_FALSE(o.raw.fourColorRGB);
  EXPECT_FALSE(o.raw.autoAdjustColors);
  EXPECT_TRUE(o.rawHalfSize);
  EXPECT_FALSE(o.byContent);
  EXPECT_TRUE(o.colorManage);

  // With GETTHUMBNAIL the format comes from the content: a PNG named .jpg still loads.
  const QString lying = Path("lying.jpg");
  ASSERT_TRUE(QFile::copy(WritePicture(Path("p.png"), QuadrantPicture(20, 10)), lying));
  tw::LoadOptions t;
  t.getThumbnail = true;
  EXPECT_NO_THROW(LoadWithRawParameters(t, lying));
  EXPECT_TRUE(t.byContent);
  EXPECT_FALSE(t.colorManage);
}

// The four RAW loads: thumbnails develop with the automatic white balance, the picture window
// with the camera's; only the preview load asks for the embedded preview.
TEST(RawLoads, EachLoadHasItsFixedSettings) {
  struct Row {
    RawLoad load;
    bool preview, half, cameraWB;
  };
  for (const Row& r : {Row{RawLoad::EmbeddedPreview, true, true, false}, Row{RawLoad::HalfSize, false, true, false},
                       Row{RawLoad::Whole, false, false, false}, Row{RawLoad::Viewer, false, false, true}}) {
    tw::LoadOptions o;
    o.targetWidth = 77;
    SetRawLoad(o, r.load);
    EXPECT_EQ(o.getThumbnail, r.preview);
    EXPECT_EQ(o.rawHalfSize, r.half);
    EXPECT_EQ(o.raw.useCameraWB, r.cameraWB);
    EXPECT_EQ(o.raw.useAutoWB, !r.cameraWB);
    EXPECT_DOUBLE_EQ(o.raw.gamma, 0.6);
    EXPECT_TRUE(o.raw.quickInterpolate);
    EXPECT_EQ(o.targetWidth, 77);  // the rest stays
  }
}

TEST_F(PictureIo, RawThumbnailsComeFromThePreviewThenFromAHalfSizeDecode) {
  const QString dng = Path("cam.dng");
  tw::WriteTestDng(dng, 200, 150, QuadrantPicture(100, 75));
  tw::LoadOptions t;
  t.getThumbnail = true;
  t.rawHalfSize = true;
  EXPECT_EQ(LoadWithRawParameters(t, dng).size(), QSize(100, 75));

  const QString bare = Path("bare.dng");
  tw::WriteTestDng(bare, 200, 150);
  tw::LoadOptions h;
  h.rawHalfSize = true;
  EXPECT_TRUE(LoadWithRawParameters(t, bare).isNull());
  EXPECT_EQ(LoadWithRawParameters(h, bare).size(), QSize(100, 75));

  QImage whole;
  LoadPictureFile(whole, bare);
  EXPECT_EQ(whole.size(), QSize(200, 150));
  EXPECT_THROW(LoadPictureFile(whole, Path("missing.png")), tw::ImageError);
}

TEST_F(PictureIo, SavePictureFileWritesNoProfileInTheExtensionsFormat) {
  QImage picture = GradientPicture(32, 32);
  picture.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
  SavePictureFile(picture, Path("out.png"));
  SavePictureFile(picture, Path("out.vda"));
  EXPECT_FALSE(ReadBytes(Path("out.png")).contains("iCCP"));
  EXPECT_EQ(tw::ReadImageInfo(Path("out.vda")).width, 32);
}

TEST_F(PictureIo, RotateExifThumbnailTurnsTheThumbnailAndUprightsTheOrientation) {
  JpegRecipe recipe = Sized(400, 300);
  recipe.thumbnail = QuadrantPicture(160, 120);
  recipe.orientation = 8;
  const QString path = WriteJpeg(Path("t.jpg"), recipe);
  // It follows a turn of the picture itself, which it does not touch.
  tw::LosslessJpegTransform(path, tw::JpegTransform::Rotate90Clockwise, false);
  const QByteArray scanBefore = ScanData(ReadBytes(path));

  RotateExifThumbnail(path, 270);  // a quarter turn clockwise
  const tw::ImageInfo info = tw::ReadImageInfo(path);
  ASSERT_EQ(info.exifThumbnail.size(), QSize(120, 160));
  EXPECT_TRUE(HasQuadrants(info.exifThumbnail, kBottomLeft, kTopLeft, kBottomRight, kTopRight, 30));
  EXPECT_EQ(info.orientation, 1);
  EXPECT_EQ(ScanData(ReadBytes(path)), scanBefore);  // the picture itself is untouched

  tw::LosslessJpegTransform(path, tw::JpegTransform::Rotate90CounterClockwise, false);
  RotateExifThumbnail(path, 90);  // and back, counter-clockwise
  EXPECT_TRUE(HasQuadrants(tw::ReadImageInfo(path).exifThumbnail, kTopLeft, kTopRight, kBottomLeft, kBottomRight, 30));
}

// A thumbnail the camera stored upright on a sideways picture (tagged 6) shows the picture as it
// stands, not as stored. Turned the way the tag says, the file then stores what that thumbnail
// shows: it stays as it is. Turned the other way, the file stores the picture upside down
// against it, and so must the thumbnail be (a half turn). Tags that mirror as well (5 and 7)
// get their transform undone before the turn.
TEST_F(PictureIo, RotateExifThumbnailTurnsAnUprightThumbnailToWhatTheFileNowHolds) {
  struct Case {
    const char* name;
    int tag;
    tw::JpegTransform turn;
    int angle;  // the same turn as RotateExifThumbnail takes it
    QColor topLeft, topRight, bottomLeft, bottomRight;
  } const cases[] = {
      // The stored picture turned clockwise, as the thumbnail showed it.
      {"the way its tag says", 6, tw::JpegTransform::Rotate90Clockwise, 270, kBottomLeft, kTopLeft,
       kBottomRight, kTopRight},
      // The stored picture turned counter-clockwise, as the file now holds it.
      {"against its tag", 6, tw::JpegTransform::Rotate90CounterClockwise, 90, kTopRight, kBottomRight,
       kTopLeft, kBottomLeft},
      {"tagged 5 clockwise", 5, tw::JpegTransform::Rotate90Clockwise, 270, kBottomLeft, kTopLeft,
       kBottomRight, kTopRight},
      {"tagged 7 counter-clockwise", 7, tw::JpegTransform::Rotate90CounterClockwise, 90, kTopRight,
       kBottomRight, kTopLeft, kBottomLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegRecipe recipe = Sized(400, 300);
    recipe.thumbnail = AsOrientationShows(QuadrantPicture(160, 120), c.tag);
    recipe.orientation = c.tag;
    const QString path = WriteJpeg(Path(QString::fromLatin1(c.name).replace(' ', '_') + ".jpg"), recipe);
    tw::LosslessJpegTransform(path, c.turn, false);

    RotateExifThumbnail(path, c.angle);
    const tw::ImageInfo info = tw::ReadImageInfo(path);
    ASSERT_EQ(info.exifThumbnail.size(), QSize(120, 160));
    EXPECT_TRUE(HasQuadrants(info.exifThumbnail, c.topLeft, c.topRight, c.bottomLeft, c.bottomRight, 30));
    EXPECT_EQ(info.orientation, 1);
  }
}

TEST_F(PictureIo, RotateExifThumbnailRegeneratesAMissingThumbnailAndIgnoresFilesWithoutExif) {
  JpegRecipe recipe = Sized(400, 300);
  recipe.thumbnail = QImage();  // EXIF, but no thumbnail
  const QString path = WriteJpeg(Path("none.jpg"), recipe);
  RotateExifThumbnail(path, 270);
  EXPECT_EQ(tw::ReadImageInfo(path).exifThumbnail.size(), QSize(150, 112));

  const QString plain = WriteJpeg(Path("plain.jpg"), Sized(40, 30));
  const QByteArray before = ReadBytes(plain);
  RotateExifThumbnail(plain, 270);
  RegenerateExifThumbnail(plain);
  EXPECT_EQ(ReadBytes(plain), before);
}

struct RegenCase {
  int width, height;
  std::optional<QSize> oldThumb;  // nullopt: EXIF without a thumbnail
  QSize expected;
};

class PictureIoRegenerate : public PictureIo, public ::testing::WithParamInterface<RegenCase> {};

TEST_P(PictureIoRegenerate, ThumbnailSizeFollowsThePictureAndTheOldThumbnail) {
  const RegenCase c = GetParam();
  JpegRecipe recipe = Sized(c.width, c.height);
  recipe.picture = QuadrantPicture(c.width, c.height);
  recipe.thumbnail = c.oldThumb ? QuadrantPicture(c.oldThumb->width(), c.oldThumb->height()) : QImage();
  recipe.orientation = 6;
  const QString path = WriteJpeg(Path("r.jpg"), recipe);
  RegenerateExifThumbnail(path);
  const tw::ImageInfo info = tw::ReadImageInfo(path);
  EXPECT_EQ(info.exifThumbnail.size(), c.expected);
  EXPECT_EQ(info.orientation, 1);
  EXPECT_TRUE(HasQuadrants(info.exifThumbnail, kTopLeft, kTopRight, kBottomLeft, kBottomRight, 30));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureIoRegenerate,
    ::testing::Values(RegenCase{4000, 3000, std::nullopt, {150, 112}},  // 112.5 rounds to even
                      RegenCase{3000, 4000, QSize(160, 120), {120, 160}},
                      RegenCase{300, 400, QSize(160, 120), {120, 160}},
                      RegenCase{100, 100, std::nullopt, {150, 150}}),
    [](const auto& i) { return "Case" + std::to_string(i.index); });

}  // namespace
