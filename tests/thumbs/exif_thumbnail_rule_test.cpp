// The grid and a lossless turn read a JPEG's EXIF thumbnail alike. Both sides run their real
// paths on files the test writes: the thumbnail item loads the picture and shows its EXIF
// thumbnail (turned back to the stored pixels when it takes it as stored upright) or decodes
// the picture; the rotation turns the file. The thumbnail the turn leaves must be the one the
// grid showed, turned as the picture was, for every orientation tag and thumbnail shape.
#include <gtest/gtest.h>

#include <QFile>

#include <array>
#include <cmath>
#include <optional>

#include "common/grid_folder.h"
#include "common/image_fixtures.h"
#include "platform/imaging/imaging.h"
#include "thumbs/core/lumigrid_shell_processor.h"
#include "thumbs/core/picture_io.h"
#include "thumbs/core/thumb.h"

namespace {

using O = tw::Orientation;

const QColor kGrey(128, 128, 128);  // the picture itself: no quadrant of a thumbnail is grey

constexpr std::array<O, 8> kAllOrientations = {
    O{false, false, false}, O{false, true, false}, O{false, false, true}, O{false, true, true},
    O{true, false, false},  O{true, true, false},  O{true, false, true},  O{true, true, true}};

// The transform of `thumbnail` that `shown` is (quadrant colours and shape); none when `shown`
// is not the thumbnail at all (the picture decoded).
std::optional<O> ShownAs(const QImage& shown, const QImage& thumbnail) {
  const double shownAspect = double(shown.width()) / shown.height();
  for (const O o : kAllOrientations) {
    const QImage candidate = tw::Apply(thumbnail, o);
    if (std::abs(double(candidate.width()) / candidate.height() - shownAspect) > 0.05) continue;
    const fixtures::Quadrants q = fixtures::QuadrantColors(candidate);
    if (fixtures::HasQuadrants(shown, q.topLeft, q.topRight, q.bottomLeft, q.bottomRight, 30)) return o;
  }
  return std::nullopt;
}

class ExifThumbnailRule : public ::testing::Test, protected GridFolder {
 protected:
  void SetUp() override { ASSERT_TRUE(FolderMade()); }

  // A grey JPEG of `picture` (4:2:0) tagged `orientation` (0: no tag) with a quadrant thumbnail.
  QString Write(const QString& name, QSize picture, int orientation, QSize thumbnail) {
    fixtures::JpegRecipe jpeg = fixtures::Sized(picture.width(), picture.height());
    jpeg.picture = QImage(picture, QImage::Format_RGB32);
    jpeg.picture.fill(kGrey);
    jpeg.thumbnail = fixtures::QuadrantPicture(thumbnail.width(), thumbnail.height());
    jpeg.orientation = orientation;
    return fixtures::WriteJpeg(tmp.filePath(name), jpeg);
  }
};

TEST_F(ExifThumbnailRule, TheTurnReadsTheThumbnailAsTheGridShowedIt) {
  struct Shape {
    const char* name;
    QSize picture, thumbnail;
  } const shapes[] = {
      {"portrait-on-landscape", {640, 480}, {120, 160}},
      {"landscape-on-landscape", {640, 480}, {160, 120}},
      {"square-on-landscape", {640, 480}, {120, 120}},
      {"portrait-on-portrait", {480, 640}, {120, 160}},
      // 0.92 on 1, within 0.08. The picture is no whole number of 16-pixel blocks: a turn trims
      // 8 pixels, and on the trimmed size the thumbnail would be more than 0.08 off.
      {"within-0.08-near-square", {440, 440}, {115, 125}},
  };
  const struct {
    const char* name;
    int angle;  // as RotateJpegLossless takes it
    O turn;
  } turns[] = {{"clockwise", 90, O::QuarterClockwise()},
               {"counter-clockwise", 270, O::QuarterCounterClockwise()}};

  int upright = 0, decoded = 0;
  // One file at a time, so that a failed assertion ends only its own row.
  auto check = [&](int tag, const Shape& s) {
    const QString base = QStringLiteral("t%1-%2").arg(tag).arg(QLatin1String(s.name));
    const QString original = Write(base + ".jpg", s.picture, tag, s.thumbnail);
    const tw::ImageInfo before = tw::ReadImageInfo(original);
    ASSERT_EQ(before.exifThumbnail.size(), s.thumbnail);

    // What the grid shows: the thumbnail as it is, turned, or the picture decoded.
    TThumbEx item;
    item.Buffer_ThumbSize = item.ThumbSize = 100;
    item.LoadFromFile(original);
    const std::optional<O> shown = ShownAs(item.Bitmap.Image(), before.exifThumbnail);
    if (!shown) {
      const fixtures::Quadrants q = fixtures::QuadrantColors(item.Bitmap.Image());
      ASSERT_TRUE(fixtures::Near(q.topLeft, kGrey) && fixtures::Near(q.bottomRight, kGrey))
          << "the grid shows neither the thumbnail nor the picture";
      ++decoded;
    } else if (*shown != O::Identity()) {
      ++upright;
    }
    // The thumbnail shows the stored pixels as the grid turned it (a decoded picture leaves it
    // showing them as it is); the file will store them turned.
    for (const auto& t : turns) {
      SCOPED_TRACE(t.name);
      const QString file = tmp.filePath(base + "-" + t.name + ".jpg");
      ASSERT_TRUE(QFile::copy(original, file));
      ASSERT_EQ(processor.RotateJpegLossless(file, t.angle), 0);
      const tw::ImageInfo after = tw::ReadImageInfo(file);
      const O expected = tw::Then(shown.value_or(O::Identity()), t.turn);
      const QImage want = tw::Apply(before.exifThumbnail, expected);
      EXPECT_EQ(after.exifThumbnail.size(), want.size());
      const fixtures::Quadrants q = fixtures::QuadrantColors(want);
      EXPECT_TRUE(fixtures::HasQuadrants(after.exifThumbnail, q.topLeft, q.topRight, q.bottomLeft,
                                         q.bottomRight, 30));
      if (expected == O::Identity()) {
        EXPECT_EQ(after.exifThumbnailJpeg, before.exifThumbnailJpeg);
      }
    }
  };
  for (int tag = 1; tag <= 8; ++tag)
    for (const Shape& s : shapes) {
      SCOPED_TRACE(testing::Message() << "tag " << tag << ", " << s.name);
      check(tag, s);
    }
  // Every way of reading a thumbnail was met: taken as upright (each tag above 1 with the
  // portrait thumbnail on the landscape picture), taken as it is, and decoded instead.
  EXPECT_EQ(upright, 7);
  EXPECT_GT(decoded, 0);
}

// A thumbnail whose turn comes out as none (stored upright on a picture tagged 6 turned
// clockwise, or tagged 8 turned counter-clockwise) keeps its very bytes: it is not decoded and
// encoded again, which would blur it a little more on every turn. Through the program's turn
// and through RotateExifThumbnail after a turn of the picture alone.
TEST_F(ExifThumbnailRule, AThumbnailThatNeedsNoTurnKeepsItsBytes) {
  const struct {
    int tag;
    bool clockwise;
  } cases[] = {{6, true}, {8, false}};
  for (const auto& c : cases) {
    for (const bool alone : {false, true}) {
      SCOPED_TRACE(testing::Message() << "tag " << c.tag << (alone ? " RotateExifThumbnail" : " turn"));
      fixtures::JpegRecipe jpeg = fixtures::Sized(640, 480);
      jpeg.thumbnail = fixtures::AsOrientationShows(fixtures::QuadrantPicture(160, 120), c.tag);
      jpeg.orientation = c.tag;
      const QString file = fixtures::WriteJpeg(
          tmp.filePath(QStringLiteral("keep-%1-%2.jpg").arg(c.tag).arg(alone)), jpeg);
      const QByteArray thumbnailBytes = tw::ReadImageInfo(file).exifThumbnailJpeg;
      ASSERT_FALSE(thumbnailBytes.isEmpty());
      if (alone) {
        tw::LosslessJpegTransform(file,
                                  c.clockwise ? tw::JpegTransform::Rotate90Clockwise
                                              : tw::JpegTransform::Rotate90CounterClockwise,
                                  false);
        RotateExifThumbnail(file, c.clockwise ? 270 : 90);
      } else {
        ASSERT_EQ(processor.RotateJpegLossless(file, c.clockwise ? 90 : 270), 0);
      }
      const tw::ImageInfo after = tw::ReadImageInfo(file);
      EXPECT_EQ(after.orientation, 1);
      EXPECT_EQ(QSize(after.width, after.height), QSize(480, 640));
      EXPECT_EQ(after.exifThumbnailJpeg, thumbnailBytes);
    }
  }
}

}  // namespace
