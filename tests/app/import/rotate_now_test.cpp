// "Rotate Now" on a real grid with its cache and loader, over pictures as cameras and other
// programs write them: a JPEG (turned losslessly), TIFFs written by libtiff and by ImageMagick,
// uncompressed and LZW-compressed, one with EXIF. Each is turned in its own file (no BMP copy),
// keeps its format, compression, EXIF and file date, and the grid shows it turned after the
// restarted loading, even where the turned file has the very size and date of the old one.
// Damaged pictures stay byte for byte, with turned copies or one message.
#include "app/import/thumb_file_commands.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <functional>
#include <map>

#include "common/damaged_pictures.h"
#include "common/fake_ui_services.h"
#include "common/image_fixtures.h"
#include "common/picture_grid.h"
#include "platform/imaging/exif_table.h"
#include "platform/imaging/imaging.h"
#include "platform/testing/test_pictures.h"

namespace {

// ImageMagick's convert, run with an argument list; false when it failed.
bool Convert(const QStringList& Arguments) {
  QProcess convert;
  convert.start(QStringLiteral("convert"), Arguments);
  return convert.waitForFinished(30000) && convert.exitStatus() == QProcess::NormalExit &&
         convert.exitCode() == 0;
}

struct PictureCase {
  const char* what;
  const char* name;
  bool needsConvert;
  std::function<void(const QString& Folder, const QString& Path)> make;
  QString format;  // as ReadPictureLayout finds it
  tw::TiffCompression compression;
  bool exif;
};

const PictureCase kPictures[] = {
    {"camera JPEG", "camera.jpg", false,
     [](const QString&, const QString& Path) {
       fixtures::JpegRecipe jpeg = fixtures::Sized(64, 48);
       jpeg.dateTimeOriginal = "2025:05:05 09:30:15";
       fixtures::WriteJpeg(Path, jpeg);
     },
     "jpeg", tw::TiffCompression::None, true},
    {"libtiff, uncompressed", "libtiff.tif", false,
     [](const QString&, const QString& Path) {
       tw::TestPictureRecipe tiff;
       tiff.picture = fixtures::QuadrantPicture(64, 48);
       tw::WriteTestPicture(Path, tiff);
     },
     "tiff", tw::TiffCompression::None, false},
    {"ImageMagick, uncompressed (page number, white point, primaries)", "magick.tif", true,
     [](const QString&, const QString& Path) {
       ASSERT_TRUE(Convert({"-size", "64x48", "gradient:red-blue", "-type", "TrueColor", "-depth",
                            "8", "-compress", "None", Path}));
     },
     "tiff", tw::TiffCompression::None, false},
    {"ImageMagick, LZW with EXIF", "magick-exif.tif", true,
     [](const QString&, const QString& Path) {
       ASSERT_TRUE(Convert({"-size", "64x48", "gradient:red-blue", "-type", "TrueColor", "-depth",
                            "8", "-compress", "LZW", Path}));
       // ImageMagick 6 carries no EXIF into a TIFF; the camera facts are added as a photo
       // manager would.
       tw::ExifEdit exif;
       exif.dateTimeOriginal = "2025:05:05 09:30:15";
       tw::WriteExif(Path, exif);
       tw::ExifFacts facts;
       facts.make = "Maker";
       facts.isoSpeed = 200;
       tw::WriteTestExifFacts(Path, facts);
     },
     "tiff", tw::TiffCompression::Lzw, true},
};

TEST(RotateNow, TurnsEachPictureInItsOwnFileKeepingFormatMetadataAndDate) {
  const bool haveConvert = !QStandardPaths::findExecutable("convert").isEmpty();
  const QDateTime taken(QDate(2025, 5, 5), QTime(9, 30, 15, 250));
  PictureGrid pictures(0);
  std::vector<const PictureCase*> cases;
  for (const PictureCase& c : kPictures) {
    if (c.needsConvert && !haveConvert) continue;
    const QString path = pictures.Folder() + "/" + c.name;
    c.make(pictures.Folder(), path);
    ASSERT_TRUE(QFileInfo(path).isFile()) << c.what;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(taken, QFileDevice::FileModificationTime));
    cases.push_back(&c);
  }
  if (!haveConvert) std::cerr << "ImageMagick's convert is missing: its TIFFs are left out\n";

  TLumigrid& grid = pictures.Grid();
  ASSERT_TRUE(pictures.BrowseWithCache("RotateNow"));
  ASSERT_EQ(grid.ItemCount(), int(cases.size()));
  for (int i = 0; i < grid.ItemCount(); ++i) grid.SetItemRotation(i, rotClockwise);

  FakeUiServices ui;
  TW_ThumbFileCommands commands(*grid.ShellProcessor(), ui);
  commands.StartLoading = [&] { grid.StartLoading(); };
  commands.RotateMarkedNow();
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
  ASSERT_TRUE(pictures.WaitForLoads(2));
  grid.StopLoading();

  EXPECT_EQ(QDir(pictures.Folder()).entryList({"*.bmp"}, QDir::Files), QStringList())
      << "no picture needed a copy";
  EXPECT_EQ(grid.ItemCount(), int(cases.size()));
  for (const PictureCase* c : cases) {
    SCOPED_TRACE(c->what);
    const QString path = pictures.Folder() + "/" + c->name;
    const tw::PictureLayout layout = tw::ReadPictureLayout(path);
    EXPECT_EQ(layout.format, c->format);
    if (c->format == "tiff") EXPECT_EQ(layout.tiffCompression, c->compression);
    const tw::ImageInfo info = tw::ReadImageInfo(path);
    EXPECT_EQ(info.width, 48);
    EXPECT_EQ(info.height, 64);
    EXPECT_EQ(info.hasExif, c->exif);
    if (c->exif) EXPECT_EQ(info.exifDateTimeOriginal, "2025:05:05 09:30:15");
    if (c->format == "tiff" && c->exif) EXPECT_EQ(tw::ReadExifFacts(path).make, "Maker");
    EXPECT_EQ(QFileInfo(path).lastModified(), taken);
    EXPECT_EQ(grid.RotationMarkedCount(), 0);
    // The grid read the turned file again, not its old thumbnail or cache record.
    const TThumbEx* item = grid.FindVisibleItem(path);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Picture_Width, 48);
    EXPECT_EQ(item->Picture_Height, 64);
  }

  // Turned back: a file our own writer wrote is now rewritten at the very same size, and it
  // keeps its date, so only the rotation itself can tell the grid that the picture changed.
  std::map<QString, qint64> sizes;
  for (const PictureCase* c : cases) sizes[c->name] = QFileInfo(pictures.Folder() + "/" + c->name).size();
  for (int i = 0; i < grid.ItemCount(); ++i) grid.SetItemRotation(i, rotCounterClockwise);
  commands.RotateMarkedNow();
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
  ASSERT_TRUE(pictures.WaitForLoads(3));
  grid.StopLoading();
  bool sameSize = false;
  for (const PictureCase* c : cases) {
    SCOPED_TRACE(c->what);
    const QString path = pictures.Folder() + "/" + c->name;
    sameSize = sameSize || QFileInfo(path).size() == sizes[c->name];
    EXPECT_EQ(tw::ReadImageInfo(path).width, 64);
    EXPECT_EQ(QFileInfo(path).lastModified(), taken);
    const TThumbEx* item = grid.FindVisibleItem(path);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Picture_Width, 64);
    EXPECT_EQ(item->Picture_Height, 48);
  }
  EXPECT_TRUE(sameSize) << "no turn back kept the size: the case this guards is not met";
}

}  // namespace

namespace {

// Damaged pictures in a real grid: the thumbnails of those a decoder reads past show; "Rotate
// Now" leaves every damaged file byte for byte, gives the readable ones turned copies in the
// grid and tells the user once about the one that could not be turned at all.
TEST(RotateNow, LeavesDamagedPicturesAsTheyAreWithTurnedCopiesOrAMessage) {
  using fixtures::Damage;
  PictureGrid pictures(0);
  struct Damaged {
    const char* name;
    Damage damage;
    bool copied;
  };
  const Damaged kDamaged[] = {{"strips.tif", Damage::TiffLzwStripsZeroed, true},
                              {"deflate.tif", Damage::TiffDeflateStripsZeroed, true},
                              {"text.png", Damage::PngTextCrcBroken, true},
                              {"zeroed.png", Damage::PngIdatZeroed, false}};
  std::map<QString, QByteArray> bytes;
  for (const Damaged& d : kDamaged)
    bytes[d.name] = fixtures::WriteDamaged(pictures.Folder() + "/" + d.name, d.damage);

  TLumigrid& grid = pictures.Grid();
  ASSERT_TRUE(pictures.BrowseWithCache("RotateDamaged"));
  ASSERT_EQ(grid.ItemCount(), 4);
  for (const Damaged& d : kDamaged) {
    const TThumbEx* item = grid.FindVisibleItem(pictures.Folder() + "/" + d.name);
    ASSERT_NE(item, nullptr) << d.name;
    if (d.copied) EXPECT_TRUE(item->ThumbOk) << d.name << ": a partly readable picture shows";
  }
  for (int i = 0; i < grid.ItemCount(); ++i) grid.SetItemRotation(i, rotClockwise);

  FakeUiServices ui;
  TW_ThumbFileCommands commands(*grid.ShellProcessor(), ui);
  commands.StartLoading = [&] { grid.StartLoading(); };
  commands.RotateMarkedNow();
  ASSERT_TRUE(pictures.WaitForLoads(2));
  grid.StopLoading();

  for (const Damaged& d : kDamaged) {
    SCOPED_TRACE(d.name);
    const QString path = pictures.Folder() + "/" + d.name;
    EXPECT_EQ(fixtures::ReadBytes(path), bytes[d.name]);
    const QString copy = pictures.Folder() + "/" + QFileInfo(path).completeBaseName() + ".bmp";
    EXPECT_EQ(QFileInfo(copy).isFile(), d.copied);
    if (d.copied) {
      EXPECT_EQ(tw::ReadImageInfo(copy).width, fixtures::kDamagedHeight);
      EXPECT_NE(grid.FindVisibleItem(copy), nullptr);
    }
    EXPECT_EQ(grid.FindVisibleItem(path)->Rotation, d.copied ? rotNone : rotClockwise);
  }
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(ui.messages.front().contains("zeroed.png")) << ui.messages.front().toStdString();
}

}  // namespace
