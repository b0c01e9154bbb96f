// Turning marked pictures and converting them: turns checked pixel by pixel on a four-colour
// picture, marks cleared only for pictures really turned, failed turns that leave the file
// byte for byte as it was, BMP copies where a rewrite would lose data, and conversion names,
// formats and resolutions.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "common/file_tree_hashes.h"
#include "common/grid_folder.h"
#include "common/image_fixtures.h"
#include "platform/testing/fake_camera.h"
#include "platform/imaging/imaging.h"
#include "platform/file_system.h"
#include "platform/testing/test_media.h"
#include "platform/testing/test_pictures.h"
#include "thumbs/core/lumigrid_shell_processor.h"

namespace {

using fixtures::kBottomLeft;
using fixtures::kBottomRight;
using fixtures::kTopLeft;
using fixtures::kTopRight;
using tw::FileOutcome;

QImage Load(const QString& path) { return tw::LoadImage(path, tw::LoadOptions{}); }

class RotationTest : public ::testing::Test, protected GridFolder {
 protected:
  void SetUp() override { ASSERT_TRUE(FolderMade()); }

  // A 32 x 16 quadrant JPEG with an 16 x 8 EXIF thumbnail, stored as turned (orientation 6).
  QString QuadrantJpeg(const QString& name) {
    fixtures::JpegRecipe jpeg = fixtures::Sized(32, 16);
    jpeg.thumbnail = fixtures::QuadrantPicture(16, 8);
    jpeg.orientation = 6;
    return fixtures::WriteJpeg(Path(name), jpeg);
  }
  QString QuadrantPng(const QString& name) {
    return fixtures::WritePicture(Path(name), fixtures::QuadrantPicture(32, 16));
  }
};

// ---- Turns, pixel by pixel

enum class Turn { Clockwise, CounterClockwise, Half };

struct TurnCase {
  const char* name;
  bool jpeg;
  Turn turn;
};

class TurnTest : public RotationTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnTest, QuadrantsLandWhereTheyShould) {
  const TurnCase& c = GetParam();
  const QString file = c.jpeg ? QuadrantJpeg("p.jpg") : QuadrantPng("p.png");
  // The lossless routine takes 90 as clockwise; the decoding one counts counter-clockwise.
  auto turn = [&](bool clockwise) {
    const std::uint8_t result =
        c.jpeg ? processor.RotateJpegLossless(file, clockwise ? 90 : 270)
               : processor.RotateByDecoding(file, clockwise ? 270 : 90);
    ASSERT_EQ(result, 0);
  };
  switch (c.turn) {
    case Turn::Clockwise: turn(true); break;
    case Turn::CounterClockwise: turn(false); break;
    case Turn::Half: turn(true); turn(true); break;
  }

  const QImage picture = Load(file);
  const bool quarter = c.turn != Turn::Half;
  EXPECT_EQ(picture.size(), quarter ? QSize(16, 32) : QSize(32, 16));
  switch (c.turn) {
    case Turn::Clockwise:
      EXPECT_TRUE(fixtures::HasQuadrants(picture, kBottomLeft, kTopLeft, kBottomRight, kTopRight));
      break;
    case Turn::CounterClockwise:
      EXPECT_TRUE(fixtures::HasQuadrants(picture, kTopRight, kBottomRight, kTopLeft, kBottomLeft));
      break;
    case Turn::Half:
      EXPECT_TRUE(fixtures::HasQuadrants(picture, kBottomRight, kBottomLeft, kTopRight, kTopLeft));
      break;
  }
  if (c.jpeg) {
    const tw::ImageInfo info = tw::ReadImageInfo(file);
    EXPECT_EQ(info.orientation, 1);  // upright after the turn
    EXPECT_EQ(info.exifThumbnail.size(), quarter ? QSize(8, 16) : QSize(16, 8));
  }
  EXPECT_TRUE(HiddenFilesUnder(tmp.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Turns, TurnTest,
    ::testing::Values(TurnCase{"JpegClockwise", true, Turn::Clockwise},
                      TurnCase{"JpegCounterClockwise", true, Turn::CounterClockwise},
                      TurnCase{"JpegHalf", true, Turn::Half},
                      TurnCase{"PngClockwise", false, Turn::Clockwise},
                      TurnCase{"PngCounterClockwise", false, Turn::CounterClockwise},
                      TurnCase{"PngHalf", false, Turn::Half}),
    [](const auto& info) { return std::string(info.param.name); });

// After a turn the EXIF thumbnail must show what the file then holds. A thumbnail shows the
// stored pixels, except one the grid takes as stored upright (a portrait thumbnail more than
// 0.08 off the stored picture's shape, on a picture tagged 2 to 8): that one shows the picture
// as the tag stands it. Each thumbnail here is cut to its content (black bars left out) and its
// four quadrants compared with those of the turned picture.
QImage ContentOf(const QImage& thumbnail) {
  const QImage t = thumbnail.convertToFormat(QImage::Format_RGB32);
  int left = t.width(), top = t.height(), right = -1, bottom = -1;
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) {
      const QRgb p = t.pixel(x, y);
      if (std::max({qRed(p), qGreen(p), qBlue(p)}) < 100) continue;  // a bar
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  return right < 0 ? QImage() : t.copy(QRect(QPoint(left, top), QPoint(right, bottom)));
}

// A portrait picture between black bars in a landscape thumbnail, as cameras make them.
QImage Letterboxed(QSize thumbnail, QSize picture) {
  QImage boxed(thumbnail, QImage::Format_RGB32);
  boxed.fill(Qt::black);
  const int w = int(std::lround(double(thumbnail.height()) * picture.width() / picture.height()));
  QPainter(&boxed).drawImage((thumbnail.width() - w) / 2, 0,
                             fixtures::QuadrantPicture(w, thumbnail.height()));
  return boxed;
}

TEST_F(RotationTest, ExifThumbnailShowsWhatTheTurnedFileHolds) {
  struct Case {
    const char* name;
    QSize picture;     // as stored, a quadrant picture
    int orientation;
    QImage thumbnail;
    bool clockwise;
    QSize thumbnailAfter;
    QSize pictureAfter = {};  // when a turn trims edge blocks; else the picture transposed
  };
  const QImage landscape = fixtures::QuadrantPicture(160, 120);
  const Case cases[] = {
      {"tagged-6-upright-turned-against-the-tag", {640, 480}, 6,
       fixtures::AsOrientationShows(landscape, 6), false, {120, 160}},
      {"letterboxed-portrait-turned-clockwise", {480, 640}, 1, Letterboxed({160, 120}, {480, 640}),
       true, {120, 160}},
      {"tagged-6-upright-turned-as-the-tag-says", {640, 480}, 6,
       fixtures::AsOrientationShows(landscape, 6), true, {120, 160}},
      {"tagged-8-upright-turned-as-the-tag-says", {640, 480}, 8,
       fixtures::AsOrientationShows(landscape, 8), false, {120, 160}},
      {"tagged-8-upright-turned-against-the-tag", {640, 480}, 8,
       fixtures::AsOrientationShows(landscape, 8), true, {120, 160}},
      {"tagged-6-landscape-thumbnail", {640, 480}, 6, landscape, true, {120, 160}},
      {"tagged-6-square-thumbnail", {640, 480}, 6, fixtures::QuadrantPicture(120, 120), true, {120, 120}},
      // Tags that transpose as well as turn: the grid takes such a thumbnail as upright too.
      {"tagged-5-upright-turned-clockwise", {640, 480}, 5, fixtures::AsOrientationShows(landscape, 5),
       true, {120, 160}},
      {"tagged-5-upright-turned-counter-clockwise", {640, 480}, 5,
       fixtures::AsOrientationShows(landscape, 5), false, {120, 160}},
      {"tagged-7-upright-turned-clockwise", {640, 480}, 7, fixtures::AsOrientationShows(landscape, 7),
       true, {120, 160}},
      {"tagged-7-upright-turned-counter-clockwise", {640, 480}, 7,
       fixtures::AsOrientationShows(landscape, 7), false, {120, 160}},
      // Near square, 4:2:0: 0.92 on 1 is within 0.08, so the grid shows this thumbnail as the
      // stored pixels. The turn trims 8 rows; on that size it would count as upright.
      {"tagged-6-near-square-stored-pixels", {1000, 1000}, 6, fixtures::QuadrantPicture(115, 125),
       true, {125, 115}, {992, 1000}},
  };
  // One case at a time, so that a failed assertion ends only its own case.
  auto check = [&](const Case& c) {
    fixtures::JpegRecipe jpeg = fixtures::Sized(c.picture.width(), c.picture.height());
    jpeg.thumbnail = c.thumbnail;
    jpeg.orientation = c.orientation;
    const QString file = fixtures::WriteJpeg(Path(QString::fromLatin1(c.name) + ".jpg"), jpeg);
    ASSERT_EQ(processor.RotateJpegLossless(file, c.clockwise ? 90 : 270), 0);

    const tw::ImageInfo info = tw::ReadImageInfo(file);
    EXPECT_EQ(QSize(info.width, info.height), c.pictureAfter.isEmpty() ? c.picture.transposed() : c.pictureAfter);
    EXPECT_EQ(info.orientation, 1);
    ASSERT_EQ(info.exifThumbnail.size(), c.thumbnailAfter);
    const QImage content = ContentOf(info.exifThumbnail);
    ASSERT_FALSE(content.isNull());
    const fixtures::Quadrants held = fixtures::QuadrantColors(Load(file));
    EXPECT_TRUE(fixtures::HasQuadrants(content, held.topLeft, held.topRight, held.bottomLeft,
                                       held.bottomRight, 30));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check(c);
  }
}

// ---- Marks

TEST_F(RotationTest, MarksAreClearedOnlyForPicturesReallyTurned) {
  TThumbEx* jpeg = grid.AddFileItem(QuadrantJpeg("good.jpg"));
  TThumbEx* png = grid.AddFileItem(QuadrantPng("picture.png"));
  fixtures::WriteBytes(Path("broken.jpg"), QByteArray("not a picture at all", 20));
  TThumbEx* broken = grid.AddFileItem(Path("broken.jpg"));
  fixtures::WriteBytes(Path("clip.mov"), QByteArray(64, 'v'));
  TThumbEx* video = grid.AddFileItem(Path("clip.mov"));
  TThumbEx* hidden = grid.AddFileItem(QuadrantJpeg("hidden.jpg"));
  tw::FakeCamera camera;
  grid.camera = &camera;
  TThumbEx* device = grid.AddDeviceItem(camera.AddItem("/DCIM/IMG_1.JPG", "bytes").ref);
  grid.Mark(jpeg, rotClockwise);
  grid.Mark(png, rotCounterClockwise);
  grid.Mark(broken, rotClockwise);
  grid.Mark(video, rotCounterClockwise);
  grid.Mark(hidden, rotClockwise);
  grid.Mark(device, rotClockwise);
  grid.Hide(hidden);
  const QByteArray brokenBytes = fixtures::ReadBytes(Path("broken.jpg"));
  const QByteArray hiddenBytes = fixtures::ReadBytes(Path("hidden.jpg"));

  const tw::FileJobReport report = processor.ApplyRotations(3, 2);

  EXPECT_EQ(report.DoneCount(), 2);
  EXPECT_EQ(report.Count(FileOutcome::Failed), 1);
  EXPECT_EQ(report.Count(FileOutcome::Skipped), 3);  // video, hidden item, camera picture
  EXPECT_EQ(jpeg->Rotation, rotNone);
  EXPECT_EQ(png->Rotation, rotNone);
  EXPECT_TRUE(fixtures::HasQuadrants(Load(Path("good.jpg")), kBottomLeft, kTopLeft, kBottomRight,
                                     kTopRight));
  EXPECT_TRUE(fixtures::HasQuadrants(Load(Path("picture.png")), kTopRight, kBottomRight, kTopLeft,
                                     kBottomLeft));
  EXPECT_EQ(broken->Rotation, rotClockwise);
  EXPECT_EQ(fixtures::ReadBytes(Path("broken.jpg")), brokenBytes);
  EXPECT_EQ(video->Rotation, rotCounterClockwise);
  EXPECT_EQ(hidden->Rotation, rotClockwise);
  EXPECT_EQ(fixtures::ReadBytes(Path("hidden.jpg")), hiddenBytes);
  EXPECT_EQ(device->Rotation, rotClockwise);
  EXPECT_EQ(grid.RotationMarkedItems().size(), 4);
  EXPECT_EQ(grid.beginUpdates, 1);
  EXPECT_EQ(grid.endUpdates, 1);
  EXPECT_TRUE(processor.Aborted);
}

TEST_F(RotationTest, FailedWriteKeepsTheMarkAndEveryByte) {
  TThumbEx* jpeg = grid.AddFileItem(QuadrantJpeg("good.jpg"));
  TThumbEx* png = grid.AddFileItem(QuadrantPng("picture.png"));
  grid.Mark(jpeg, rotClockwise);
  grid.Mark(png, rotCounterClockwise);
  const QByteArray jpegBytes = fixtures::ReadBytes(Path("good.jpg"));
  const QByteArray pngBytes = fixtures::ReadBytes(Path("picture.png"));
  // The disk refuses every replacement of a rewritten file.
  tw::fs::ScopedFaultHook refuse(
      [](tw::fs::Operation op, const QString&) { return op == tw::fs::Operation::Fsync ? EIO : 0; });

  const tw::FileJobReport report = processor.ApplyRotations(3, 2);

  EXPECT_EQ(report.Count(FileOutcome::Failed), 2);
  EXPECT_EQ(jpeg->Rotation, rotClockwise);
  EXPECT_EQ(png->Rotation, rotCounterClockwise);
  EXPECT_EQ(fixtures::ReadBytes(Path("good.jpg")), jpegBytes);
  EXPECT_EQ(fixtures::ReadBytes(Path("picture.png")), pngBytes);
  EXPECT_TRUE(HiddenFilesUnder(tmp.path()).isEmpty());
}

TEST_F(RotationTest, JpegTrailingDataIsKeptOrTheTurnRefusedWithItsMark) {
  // A motion photo: 50 KB of video after the picture. A multi-picture file: a second picture
  // located by an MPF index, which a turn would invalidate.
  QByteArray video(50 * 1024, '\0');
  for (int i = 0; i < video.size(); ++i) video[i] = char((i * 131) ^ (i >> 7));
  const QByteArray motion = fixtures::ReadBytes(QuadrantJpeg("motion.jpg")) + video;
  fixtures::WriteBytes(Path("motion.jpg"), motion);
  const QByteArray mpfSegment("\xFF\xE2\x00\x12" "MPF\0" "II*\0" "\x08\0\0\0" "\0\0\0\0", 20);
  const QByteArray plain = fixtures::ReadBytes(QuadrantJpeg("multi.jpg"));
  const QByteArray multi = plain.left(2) + mpfSegment + plain.mid(2) + plain;
  fixtures::WriteBytes(Path("multi.jpg"), multi);
  TThumbEx* motionItem = grid.AddFileItem(Path("motion.jpg"));
  TThumbEx* multiItem = grid.AddFileItem(Path("multi.jpg"));
  grid.Mark(motionItem, rotClockwise);
  grid.Mark(multiItem, rotClockwise);

  const tw::FileJobReport report = processor.ApplyRotations(3, 2);

  EXPECT_EQ(report.DoneCount(), 1);
  EXPECT_EQ(motionItem->Rotation, rotNone);
  const QByteArray turned = fixtures::ReadBytes(Path("motion.jpg"));
  EXPECT_EQ(QCryptographicHash::hash(turned.right(video.size()), QCryptographicHash::Sha256),
            QCryptographicHash::hash(video, QCryptographicHash::Sha256));
  EXPECT_TRUE(fixtures::HasQuadrants(Load(Path("motion.jpg")), kBottomLeft, kTopLeft, kBottomRight,
                                     kTopRight));
  EXPECT_EQ(report.Count(FileOutcome::Failed), 1);
  EXPECT_EQ(multiItem->Rotation, rotClockwise);
  EXPECT_EQ(fixtures::ReadBytes(Path("multi.jpg")), multi);
}

TEST_F(RotationTest, TheContentNotTheNameChoosesHowAPictureIsTurned) {
  // JPEG data under a PNG name is still turned losslessly, and stays JPEG data.
  const QByteArray jpeg = fixtures::ReadBytes(QuadrantJpeg("photo.jpg"));
  fixtures::WriteBytes(Path("jpeg-inside.png"), jpeg);
  // PNG data under a JPEG name cannot be rewritten as what its name says: a turned copy.
  fixtures::WriteBytes(Path("png-inside.jpg"), fixtures::ReadBytes(QuadrantPng("picture.png")));
  const QByteArray pngBytes = fixtures::ReadBytes(Path("png-inside.jpg"));
  TThumbEx* jpegItem = grid.AddFileItem(Path("jpeg-inside.png"));
  TThumbEx* pngItem = grid.AddFileItem(Path("png-inside.jpg"));
  grid.Mark(jpegItem, rotClockwise);
  grid.Mark(pngItem, rotClockwise);

  const tw::FileJobReport report = processor.ApplyRotations(3, 2);

  EXPECT_EQ(report.DoneCount(), 2);
  const QByteArray turned = fixtures::ReadBytes(Path("jpeg-inside.png"));
  EXPECT_TRUE(turned.startsWith("\xFF\xD8\xFF"));
  EXPECT_EQ(tw::ReadImageInfo(Path("jpeg-inside.png")).exifThumbnail.size(), QSize(8, 16));
  EXPECT_EQ(fixtures::ReadBytes(Path("png-inside.jpg")), pngBytes);
  EXPECT_EQ(grid.addedFiles, QStringList{Path("png-inside.bmp")});
  EXPECT_TRUE(fixtures::HasQuadrants(Load(Path("png-inside.bmp")), kBottomLeft, kTopLeft,
                                     kBottomRight, kTopRight));
}

TEST_F(RotationTest, DeepPictureGetsATurnedBmpCopyAndStaysAsItWas) {
  QImage deep = fixtures::QuadrantPicture(32, 16).convertToFormat(QImage::Format_RGBA64);
  ASSERT_TRUE(deep.save(Path("deep.png"), "png"));  // 16 bits per sample
  const QByteArray original = fixtures::ReadBytes(Path("deep.png"));
  TThumbEx* item = grid.AddFileItem(Path("deep.png"));

  for (const char* copy : {"deep.bmp", "deep_1.bmp"}) {
    grid.Mark(item, rotClockwise);
    const tw::FileJobReport report = processor.ApplyRotations(3, 2);
    EXPECT_EQ(report.DoneCount(), 1);
    EXPECT_EQ(item->Rotation, rotNone);
    const QImage turned = Load(Path(copy));
    EXPECT_EQ(turned.size(), QSize(16, 32)) << copy;
    EXPECT_TRUE(fixtures::HasQuadrants(turned, kBottomLeft, kTopLeft, kBottomRight, kTopRight));
  }
  EXPECT_EQ(fixtures::ReadBytes(Path("deep.png")), original);
  EXPECT_EQ(grid.addedFiles, QStringList({Path("deep.bmp"), Path("deep_1.bmp")}));
}

TEST_F(RotationTest, RawPictureGetsATurnedBmpCopy) {
  tw::WriteTestDng(Path("raw.dng"), 64, 32);
  const QByteArray original = fixtures::ReadBytes(Path("raw.dng"));
  QString copy;
  EXPECT_EQ(processor.RotateByDecoding(Path("raw.dng"), 270, &copy), 2);
  EXPECT_EQ(copy, Path("raw.bmp"));
  const QImage turned = Load(copy);
  EXPECT_GT(turned.height(), turned.width());  // the landscape mosaic stands upright
  EXPECT_EQ(fixtures::ReadBytes(Path("raw.dng")), original);
}

TEST_F(RotationTest, TransparentPngIsTurnedInPlaceKeepingAlphaAndMode) {
  fixtures::WritePicture(Path("alpha.png"), fixtures::AlphaPicture(40, 20));
  QFile::setPermissions(Path("alpha.png"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
  const QFile::Permissions mode = QFileInfo(Path("alpha.png")).permissions();

  ASSERT_EQ(processor.RotateByDecoding(Path("alpha.png"), 90), 0);

  const QImage turned = Load(Path("alpha.png"));
  EXPECT_EQ(turned.size(), QSize(20, 40));
  EXPECT_TRUE(turned.hasAlphaChannel());
  EXPECT_EQ(qAlpha(turned.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(turned.pixel(10, 20)), 255);
  EXPECT_EQ(QFileInfo(Path("alpha.png")).permissions(), mode);  // its own mode, 0640
  EXPECT_TRUE(grid.addedFiles.isEmpty());
}

// ---- Conversion

TEST_F(RotationTest, ConversionNumbersNamesWithoutSeparatorAndKeepsEachResolution) {
  tw::SaveParameters at300;
  at300.dpiX = at300.dpiY = 300;
  tw::SaveParameters at72;
  at72.dpiX = at72.dpiY = 72;
  tw::SaveImage(fixtures::QuadrantPicture(32, 16), Path("photo.jpg"), at300);
  tw::SaveImage(fixtures::QuadrantPicture(32, 16), Path("other.jpg"), at72);
  fixtures::WriteBytes(Path("photo.png"), "taken");
  fixtures::WriteBytes(Path("photo1.png"), "taken too");
  grid.Select(grid.AddFileItem(Path("photo.jpg")));
  grid.Select(grid.AddFileItem(Path("other.jpg")));

  const tw::FileJobReport report = processor.ConvertFiles(QString(), "png", 1, 2);

  EXPECT_EQ(report.DoneCount(), 2);
  EXPECT_EQ(fixtures::ReadBytes(Path("photo.png")), QByteArray("taken"));
  EXPECT_EQ(fixtures::ReadBytes(Path("photo1.png")), QByteArray("taken too"));
  EXPECT_TRUE(fixtures::ReadBytes(Path("photo2.png")).startsWith("\x89PNG"));
  EXPECT_TRUE(fixtures::ReadBytes(Path("other.png")).startsWith("\x89PNG"));
  EXPECT_EQ(tw::ReadImageInfo(Path("photo2.png")).dpiX, 300);
  EXPECT_EQ(tw::ReadImageInfo(Path("other.png")).dpiX, 72);
  EXPECT_TRUE(fixtures::HasQuadrants(Load(Path("photo2.png")), kTopLeft, kTopRight, kBottomLeft,
                                     kBottomRight));
  EXPECT_EQ(processor.SaveParameters, processor.DefaultSaveParameters);  // untouched
}

TEST_F(RotationTest, ConversionGoesIntoAnExistingFolderElseBesideTheSource) {
  fixtures::WritePicture(Path("photo.jpg"), fixtures::QuadrantPicture(32, 16));
  grid.Select(grid.AddFileItem(Path("photo.jpg")));
  QDir().mkpath(Path("converted"));

  EXPECT_EQ(processor.ConvertFiles(Path("converted"), ".tiff", 1, 2).DoneCount(), 1);
  EXPECT_TRUE(QFileInfo::exists(Path("converted/photo.tiff")));
  EXPECT_EQ(processor.ConvertFiles(Path("missing"), ".bmp", 1, 2).DoneCount(), 1);
  EXPECT_TRUE(fixtures::ReadBytes(Path("photo.bmp")).startsWith("BM"));
  EXPECT_EQ(processor.ConvertFiles(QString(), ".nosuchformat", 1, 2).ProblemCount(), 1);
}

TEST_F(RotationTest, ConversionStopsAtTheFirstErrorAndKeepsEarlierCopies) {
  fixtures::WritePicture(Path("a.jpg"), fixtures::QuadrantPicture(32, 16));
  fixtures::WriteBytes(Path("b.jpg"), "broken");
  fixtures::WritePicture(Path("c.jpg"), fixtures::QuadrantPicture(32, 16));
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) grid.Select(grid.AddFileItem(Path(name)));
  std::vector<int> percents;
  processor.OnProgress = [&](TLumigridShellProcessor*, int p) { percents.push_back(p); };

  const tw::FileJobReport report = processor.ConvertFiles(QString(), ".png", 1, 2);

  EXPECT_EQ(report.DoneCount(), 1);
  EXPECT_EQ(report.Count(FileOutcome::Failed), 1);
  EXPECT_TRUE(QFileInfo::exists(Path("a.png")));
  EXPECT_FALSE(QFileInfo::exists(Path("b.png")));
  EXPECT_FALSE(QFileInfo::exists(Path("c.png")));
  EXPECT_TRUE(HiddenFilesUnder(tmp.path()).isEmpty());
  EXPECT_EQ(percents, (std::vector<int>{33, 67}));
  EXPECT_EQ(grid.beginUpdates, 0);  // conversions leave the grid unlocked
  EXPECT_TRUE(processor.Aborted);
}

// ---- TIFF orientation

// A TIFF tagged with any of the eight orientations is turned from the way it stands: an 8-bit
// RGB file in place, ending as the upright picture turned clockwise and tagged upright (in its
// EXIF copy of the tag too); a CMYK one (8 or 16 bits per ink) as a turned BMP copy beside the
// untouched file.
struct TiffTurnCase {
  const char* name;
  tw::PixelKind pixels;
  int bits;
};

class TiffTurn : public RotationTest,
                 public ::testing::WithParamInterface<std::tuple<int, TiffTurnCase>> {};

TEST_P(TiffTurn, TurnsThePictureAsItStands) {
  const auto& [orientation, c] = GetParam();
  tw::TestPictureRecipe recipe;
  recipe.picture = fixtures::QuadrantPicture(40, 24);
  recipe.pixels = c.pixels;
  recipe.tiffBitsPerSample = c.bits;
  recipe.tiffOrientation = orientation;
  recipe.tiffRowsPerStrip = 8;
  recipe.compression = tw::TiffCompression::Lzw;
  const QString file = Path("scan.tif");
  tw::WriteTestPicture(file, recipe);
  const bool inPlace = c.pixels == tw::PixelKind::Rgb8;
  if (inPlace) {
    tw::ExifEdit exif;  // an EXIF block, so that the tag is read as the EXIF orientation too
    exif.dateTimeOriginal = QStringLiteral("2024:05:06 08:00:00");
    tw::WriteExif(file, exif);
    ASSERT_EQ(tw::ReadImageInfo(file).orientation, orientation);
  }
  const QByteArray before = fixtures::ReadBytes(file);
  const QImage expected = fixtures::AsOrientationShows(recipe.picture, orientation)
                              .transformed(QTransform().rotate(90));  // a quarter clockwise

  QString copy;
  const std::uint8_t result = processor.RotateByDecoding(file, 270, &copy);
  const QString turnedFile = inPlace ? file : copy;
  ASSERT_EQ(result, inPlace ? 0 : 2) << copy.toStdString();
  const QImage turned = Load(turnedFile);
  ASSERT_EQ(turned.size(), expected.size());
  const fixtures::Quadrants q = fixtures::QuadrantColors(expected);
  EXPECT_TRUE(fixtures::HasQuadrants(turned, q.topLeft, q.topRight, q.bottomLeft, q.bottomRight, 2));
  if (inPlace) {
    const tw::ImageInfo info = tw::ReadImageInfo(file);
    EXPECT_EQ(info.orientation, 1);
    EXPECT_EQ(QSize(info.width, info.height), expected.size());
  } else {
    EXPECT_EQ(copy, Path("scan.bmp"));
    EXPECT_EQ(fixtures::ReadBytes(file), before);
  }
  EXPECT_TRUE(HiddenFilesUnder(tmp.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    AllEight, TiffTurn,
    ::testing::Combine(::testing::Range(1, 9),
                       ::testing::Values(TiffTurnCase{"Rgb", tw::PixelKind::Rgb8, 8},
                                         TiffTurnCase{"Cmyk8", tw::PixelKind::Cmyk, 8},
                                         TiffTurnCase{"Cmyk16", tw::PixelKind::Cmyk, 16})),
    [](const auto& info) {
      return std::string(std::get<1>(info.param).name) + "Orientation" +
             std::to_string(std::get<0>(info.param));
    });

}  // namespace
