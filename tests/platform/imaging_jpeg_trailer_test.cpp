// Lossless JPEG turns of files that hold more than the picture: data after the picture's end
// marker (a phone's motion-photo video, the further pictures of a multi-picture file) must
// come through a turn unchanged, or the turn must be refused and leave every byte as it was.
// Also: a file with EXIF but no thumbnail gets one made from the turned picture.
#include "common/image_fixtures.h"
#include "platform/imaging/imaging.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

using namespace fixtures;

QByteArray Sha256(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// 50 KB that stand for a motion photo's video: an MP4 box header, then noise.
QByteArray VideoPayload() {
  QByteArray bytes("\0\0\0\x18" "ftypmp42\0\0\0\0mp42isom", 24);
  QRandomGenerator random(1234);
  while (bytes.size() < 50 * 1024) {
    const quint32 word = random.generate();
    bytes.append(reinterpret_cast<const char*>(&word), 4);
  }
  return bytes;
}

// An APP2 segment with a multi-picture index header, placed right after the SOI marker.
QByteArray WithMultiPictureIndex(const QByteArray& jpeg) {
  // "MPF\0", then a little-endian TIFF header whose first IFD (empty) follows it.
  const QByteArray payload("MPF\0" "II*\0" "\x08\0\0\0" "\0\0\0\0", 16);
  QByteArray segment("\xFF\xE2", 2);
  const int length = int(payload.size()) + 2;
  segment.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
  return jpeg.left(2) + segment + jpeg.mid(2);
}

enum class Trailer { None, Video, SecondPicture };

struct TrailerCase {
  const char* name;
  bool exif;            // an EXIF block (with date and title)
  bool thumbnail;       // ... holding a thumbnail
  bool multiPicture;    // an MPF index in APP2
  Trailer trailer;
  bool progressive;     // the picture is coded in several scans
  bool turned;          // expected: turned; otherwise refused with every byte kept
};

void PrintTo(const TrailerCase& c, std::ostream* os) { *os << c.name; }

class ImagingJpegTrailer : public ::testing::TestWithParam<TrailerCase> {
 protected:
  static void SetUpTestSuite() { tw::InitImagingLibraries(); }
  QString Path(const QString& name) const { return dir.filePath(name); }
  QTemporaryDir dir;
};

TEST_P(ImagingJpegTrailer, TrailingDataComesThroughTheTurnOrTheTurnIsRefused) {
  const TrailerCase& c = GetParam();
  JpegRecipe recipe = Sized(64, 48);
  recipe.quality = 100;
  if (c.exif) {
    recipe.dateTimeOriginal = QStringLiteral("2023:07:08 09:10:11");
    recipe.xpTitle = QStringLiteral("Harbour");
    recipe.orientation = 6;
    recipe.thumbnail = c.thumbnail ? QuadrantPicture(32, 24) : QImage();
  }
  QByteArray picture = ReadBytes(WriteJpeg(Path("photo.jpg"), recipe));
  if (c.progressive) {
    tw::SaveParameters progressive;
    progressive.jpegQuality = 100;
    progressive.jpegProgressive = true;
    tw::SaveImage(QuadrantPicture(64, 48), Path("photo.jpg"), progressive);
    picture = ReadBytes(Path("photo.jpg"));
  }
  if (c.multiPicture) picture = WithMultiPictureIndex(picture);
  QByteArray trailer;
  if (c.trailer == Trailer::Video) trailer = VideoPayload();
  if (c.trailer == Trailer::SecondPicture) trailer = ReadBytes(WriteJpeg(Path("second.jpg"), Sized(32, 24)));
  const QString path = Path("photo.jpg");
  WriteBytes(path, picture + trailer);
  const QByteArray before = ReadBytes(path);

  if (!c.turned) {
    EXPECT_THROW(tw::LosslessJpegTransform(path, tw::JpegTransform::Rotate90Clockwise), tw::ImageError);
    EXPECT_EQ(ReadBytes(path), before);
    return;
  }
  tw::LosslessJpegTransform(path, tw::JpegTransform::Rotate90Clockwise);

  const QByteArray after = ReadBytes(path);
  EXPECT_EQ(Sha256(after.right(trailer.size())), Sha256(trailer));
  const QImage turned = tw::LoadImage(path, {});
  ASSERT_EQ(turned.size(), QSize(48, 64));
  EXPECT_TRUE(HasQuadrants(turned, kBottomLeft, kTopLeft, kBottomRight, kTopRight, 8));
  const tw::ImageInfo info = tw::ReadImageInfo(path);
  EXPECT_EQ(info.hasExif, c.exif);
  if (c.exif) {
    EXPECT_EQ(info.orientation, 1);
    EXPECT_EQ(info.exifDateTimeOriginal, recipe.dateTimeOriginal);
    EXPECT_EQ(info.xpTitle, recipe.xpTitle);
    // Turned with the picture, or made anew from it: 150 on the longer side, 0.75 x 150 =
    // 112.5 rounded half to even.
    EXPECT_EQ(info.exifThumbnail.size(), c.thumbnail ? QSize(24, 32) : QSize(112, 150));
    EXPECT_TRUE(HasQuadrants(info.exifThumbnail, kBottomLeft, kTopLeft, kBottomRight, kTopRight, 30));
  }
  // No temporary is left behind.
  EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Trailers, ImagingJpegTrailer,
    ::testing::Values(
        TrailerCase{"MotionPhotoVideo", false, false, false, Trailer::Video, false, true},
        TrailerCase{"ProgressiveWithVideo", false, false, false, Trailer::Video, true, true},
        TrailerCase{"MotionPhotoVideoWithExifAndThumbnail", true, true, false, Trailer::Video, false, true},
        TrailerCase{"MotionPhotoVideoWithExifWithoutThumbnail", true, false, false, Trailer::Video, false, true},
        TrailerCase{"ExifWithoutThumbnail", true, false, false, Trailer::None, false, true},
        TrailerCase{"MultiPictureIndexWithoutFurtherPictures", false, false, true, Trailer::None, false, true},
        TrailerCase{"MultiPictureIndexWithSecondPicture", true, true, true, Trailer::SecondPicture, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
