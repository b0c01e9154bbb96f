// The libgphoto2 camera against libgphoto2's folder-backed "Directory Browse" driver on a
// "disk:<folder>" port: the folder plays the camera's storage.
#include "platform/camera/gphoto2_camera.h"
#include "common/sandbox_home.h"

#include <gtest/gtest.h>

#include "common/file_bytes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

#include <sys/stat.h>
#include <utime.h>

namespace {

// The model of libgphoto2's folder driver; Open pairs it with a "disk:<folder>" port.
constexpr char kModel[] = "Directory Browse";
// Set as the card file's modification time; Facts must report it and TransferToFile must keep it.
constexpr qint64 kFixedMtime = 1700000000;  // 2023-11-14, any zone

QByteArray EncodeJpeg(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return bytes;
}

// Writes v as two little-endian bytes, low byte first, to match the "II" byte order of the TIFF
// header: 0x0112 gives 0x12 then 0x01.
void PutLe16(QByteArray& out, int v) {
  out.append(char(v & 0xff));
  out.append(char((v >> 8) & 0xff));
}
// The low half goes first, so 8 gives the bytes 08 00 00 00.
void PutLe32(QByteArray& out, quint32 v) {
  PutLe16(out, int(v & 0xffff));
  PutLe16(out, int(v >> 16));
}

// A JPEG whose Exif block carries `thumb` as its thumbnail (IFD1), the way cameras store
// their previews: IFD0 with one Orientation entry, IFD1 with the thumbnail's offset and length.
QByteArray JpegWithExifThumbnail(const QImage& main, const QImage& thumb) {
  const QByteArray thumbBytes = EncodeJpeg(thumb);
  // Offsets in the IFDs count from this header's first byte; the IFD0 pointer 8 sits right after
  // the 8-byte header.
  QByteArray tiff("II*\0", 4);
  PutLe32(tiff, 8);
  PutLe16(tiff, 1);  // IFD0: Orientation = 1
  // The Orientation entry: tag 0x0112, type 3 (short), count 1, value 1, padded to four bytes by
  // the trailing 0.
  PutLe16(tiff, 0x0112); PutLe16(tiff, 3); PutLe32(tiff, 1); PutLe16(tiff, 1); PutLe16(tiff, 0);
  // 26 = 8 header bytes + 2 count bytes + one 12-byte entry + 4 pointer bytes.
  PutLe32(tiff, 26);  // next IFD: IFD1
  PutLe16(tiff, 2);
  // Tag 0x0201 is the thumbnail offset (type 4, long). 56 = 26 + 2 + 2×12 + 4 is the byte right
  // after IFD1, where thumbBytes is appended.
  PutLe16(tiff, 0x0201); PutLe16(tiff, 4); PutLe32(tiff, 1); PutLe32(tiff, 56);
  // Tag 0x0202 is the thumbnail's length in bytes.
  PutLe16(tiff, 0x0202); PutLe16(tiff, 4); PutLe32(tiff, 1); PutLe32(tiff, quint32(thumbBytes.size()));
  // A zero pointer ends the IFD chain after IFD1.
  PutLe32(tiff, 0);
  tiff += thumbBytes;
  const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
  QByteArray app1("\xff\xe1", 2);
  // The APP1 length is big-endian and counts its own two bytes plus the payload, but not the FF E1
  // marker.
  app1.append(char(((payload.size() + 2) >> 8) & 0xff));
  app1.append(char((payload.size() + 2) & 0xff));
  app1 += payload;
  const QByteArray plain = EncodeJpeg(main);
  return plain.left(2) + app1 + plain.mid(2);  // right after the start-of-image marker
}

void WriteFile(const QString& path, const QByteArray& bytes) { testfiles::Write(path, bytes); }
QByteArray ReadAll(const QString& path) { return testfiles::ReadOrEmpty(path); }

// Counts this process's open descriptors in /proc/self/fd, so a transfer that leaves a file handle
// open changes the count.
int OpenDescriptorCount() {
  return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

class Gphoto2CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(card_.isValid() && local_.isValid());
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage green(32, 24, QImage::Format_RGB32);
    green.fill(Qt::green);
    WriteFile(Card("DCIM/100TEST/IMG_0001.JPG"), JpegWithExifThumbnail(red, green));
    WriteFile(Card("DCIM/100TEST/IMG_0002.jpg"), EncodeJpeg(red));
    WriteFile(Card("DCIM/101TEST/IMG_0101.JPG"), EncodeJpeg(green));
    // Only IMG_0001.JPG gets the fixed time; the other files keep the time they were written.
    struct utimbuf times {static_cast<time_t>(kFixedMtime), static_cast<time_t>(kFixedMtime)};
    ASSERT_EQ(::utime(QFile::encodeName(Card("DCIM/100TEST/IMG_0001.JPG")).constData(), &times), 0);

    QString error;
    camera_ = tw::Gphoto2Camera::Open(kModel, QStringLiteral("disk:") + card_.path(), &error);
    // The test is skipped, not failed, where libgphoto2 cannot open its folder driver.
    if (!camera_) GTEST_SKIP() << "libgphoto2's folder driver is not available: " << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
  }
  QString Card(const char* path) const { return card_.filePath(QString::fromUtf8(path)); }
  QString Local(const char* name) const { return local_.filePath(QString::fromUtf8(name)); }
  QStringList LocalEntries() const {
    return QDir(local_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  QTemporaryDir card_;
  QTemporaryDir local_;
  std::unique_ptr<tw::Gphoto2Camera> camera_;
  const tw::CameraItemRef first_{"/DCIM/100TEST", "IMG_0001.JPG"};
  const tw::CameraItemRef second_{"/DCIM/100TEST", "IMG_0002.jpg"};
  const tw::CameraItemRef deep_{"/DCIM/101TEST", "IMG_0101.JPG"};
  const tw::CameraItemRef missing_{"/DCIM/100TEST", "GONE.JPG"};
};

TEST_F(Gphoto2CameraTest, ListsThePicturesOfEveryFolder) {
  QString error = QStringLiteral("stale");
  const std::vector<tw::CameraItemRef> items = camera_->ListItems(&error);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  // All three pictures of both folders are listed in this order; the lowercase ".jpg" of IMG_0002
  // does not hide it.
  EXPECT_EQ(items, (std::vector<tw::CameraItemRef>{first_, second_, deep_}));
  EXPECT_EQ(camera_->Name(), kModel);
}

// Names that are not valid text (a card written by a camera or computer with another code
// page): the file, and every file below such a folder, is left out and counted; what is listed
// is reached by its text (its facts are read).
TEST_F(Gphoto2CameraTest, LeavesOutAndCountsNamesThatAreNotText) {
  // Removes the card folder by raw byte names when the test ends, since the folder holds names
  // that are not valid text.
  struct RemoveAtExit {
    QString path;
    ~RemoveAtExit() { testfiles::RemoveAllRaw(path); }
  } removeAtExit{card_.path()};
  const QByteArray jpeg = ReadAll(Card("DCIM/100TEST/IMG_0002.jpg"));
  // The name is written as raw bytes that are not valid UTF-8.
  testfiles::WriteRawName(Card("DCIM/100TEST"), "Caf\xe9_0055.JPG", jpeg);
  ASSERT_EQ(::mkdir((QFile::encodeName(Card("DCIM")) + "/F\xf6to").constData(), 0700), 0);
  testfiles::WriteRawName(Card("DCIM"), "F\xf6to/A.JPG", jpeg);  // names of text, in a folder
  testfiles::WriteRawName(Card("DCIM"), "F\xf6to/B.JPG", jpeg);  // whose name is not text

  QString error;
  int skipped = -1;
  const std::vector<tw::CameraItemRef> items = camera_->ListItems(&error, &skipped);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(items, (std::vector<tw::CameraItemRef>{first_, second_, deep_}));
  // Three files are skipped: the one bad-named file, and the two files under the bad-named folder
  // even though their own names are text.
  EXPECT_EQ(skipped, 3);
  for (const tw::CameraItemRef& item : items)
    EXPECT_GT(camera_->Facts(item).size, 0) << item.Path().toStdString();
}

TEST_F(Gphoto2CameraTest, ReadsFactsFromTheCamera) {
  QString error;
  const tw::CameraItemFacts facts = camera_->Facts(first_, &error);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(facts.name, "IMG_0001");
  EXPECT_EQ(facts.fullName, "/DCIM/100TEST/IMG_0001");
  EXPECT_EQ(facts.extension, "JPG");
  EXPECT_EQ(facts.size, QFileInfo(Card("DCIM/100TEST/IMG_0001.JPG")).size());
  // The time is the card file's modification time, converted through FromUnixTime.
  EXPECT_DOUBLE_EQ(facts.time, tw::FromUnixTime(kFixedMtime));

  const tw::CameraItemFacts gone = camera_->Facts(missing_, &error);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(gone.size, -1);
  EXPECT_EQ(gone.time, tw::kNoDate);
}

TEST_F(Gphoto2CameraTest, ThumbnailIsTheExifPreviewOrNothing) {
  const QImage preview = camera_->Thumbnail(first_);
  ASSERT_FALSE(preview.isNull());
  // This is the 32×24 green Exif preview, not the 64×48 red picture; green above 200 at its centre
  // confirms the colour.
  EXPECT_EQ(preview.size(), QSize(32, 24));
  EXPECT_GT(qGreen(preview.pixel(16, 12)), 200);
  EXPECT_TRUE(camera_->Thumbnail(second_).isNull());   // no Exif thumbnail
  EXPECT_TRUE(camera_->Thumbnail(missing_).isNull());  // no file
}

TEST_F(Gphoto2CameraTest, TransfersIntoANewCompleteFile) {
  const int descriptors = OpenDescriptorCount();
  QString error;
  ASSERT_TRUE(camera_->TransferToFile(first_, Local("a.jpg"), &error)) << error.toStdString();
  EXPECT_TRUE(error.isEmpty());
  EXPECT_EQ(ReadAll(Local("a.jpg")), ReadAll(Card("DCIM/100TEST/IMG_0001.JPG")));
  // The local copy keeps the card file's modification time.
  EXPECT_EQ(QFileInfo(Local("a.jpg")).lastModified().toSecsSinceEpoch(), kFixedMtime);
  EXPECT_EQ(LocalEntries(), QStringList{"a.jpg"});
  // The count is the same as before the transfer, so no descriptor was left open.
  EXPECT_EQ(OpenDescriptorCount(), descriptors);

  const QImage image = camera_->TransferToImage(deep_, &error);
  // IMG_0101.JPG is the green 32×24 picture itself, decoded whole.
  EXPECT_EQ(image.size(), QSize(32, 24));
  EXPECT_TRUE(error.isEmpty());
  EXPECT_TRUE(camera_->TransferToImage(missing_, &error).isNull());
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(Gphoto2CameraTest, NeverOverwritesAndLeavesNothingOnFailure) {
  WriteFile(Local("a.jpg"), "precious");
  QString error;
  EXPECT_FALSE(camera_->TransferToFile(first_, Local("a.jpg"), &error));
  EXPECT_TRUE(error.contains("already exists")) << error.toStdString();
  EXPECT_EQ(ReadAll(Local("a.jpg")), "precious");

  EXPECT_FALSE(camera_->TransferToFile(missing_, Local("b.jpg"), &error));
  EXPECT_FALSE(error.isEmpty());
  // A missing folder and a missing local folder fail the same clean way.
  EXPECT_FALSE(camera_->TransferToFile(tw::CameraItemRef{"/NOFOLDER", "X.JPG"}, Local("c.jpg"), &error));
  EXPECT_FALSE(camera_->TransferToFile(second_, Local("no/such/folder/d.jpg"), &error));
  // After every failure, only the precious file is there.
  EXPECT_EQ(LocalEntries(), QStringList{"a.jpg"});  // no partial or temporary file
}

TEST_F(Gphoto2CameraTest, DeletesFromTheCard) {
  QString error;
  ASSERT_TRUE(camera_->Delete(second_, &error)) << error.toStdString();
  EXPECT_TRUE(error.isEmpty());
  EXPECT_FALSE(QFile::exists(Card("DCIM/100TEST/IMG_0002.jpg")));
  // The deletion shows in the next listing, which drops from three items to two.
  EXPECT_EQ(camera_->ListItems().size(), 2u);
  EXPECT_FALSE(camera_->Delete(second_, &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(Gphoto2CameraTest, MovesOffTheCard) {
  const QByteArray original = ReadAll(Card("DCIM/101TEST/IMG_0101.JPG"));
  QString error;
  EXPECT_EQ(tw::MoveFromCamera(*camera_, deep_, Local("m.jpg"), &error), tw::CameraMoveResult::Moved)
      << error.toStdString();
  EXPECT_EQ(ReadAll(Local("m.jpg")), original);
  EXPECT_FALSE(QFile::exists(Card("DCIM/101TEST/IMG_0101.JPG")));
  // The local name is taken now: the next move fails and the card keeps its picture.
  EXPECT_EQ(tw::MoveFromCamera(*camera_, second_, Local("m.jpg"), &error), tw::CameraMoveResult::Failed);
  EXPECT_TRUE(QFile::exists(Card("DCIM/100TEST/IMG_0002.jpg")));
}

TEST(Gphoto2CameraOpen, AMissingCardGivesAnErrorNotACrash) {
  QTemporaryDir dir;
  const QString port = QStringLiteral("disk:") + dir.filePath(QStringLiteral("absent"));
  QString error;
  auto camera = tw::Gphoto2Camera::Open(kModel, port, &error);
  // Open may succeed on a missing folder and fail later in ListItems; either way an error must be
  // set.
  if (camera) {
    const auto items = camera->ListItems(&error);
    EXPECT_TRUE(items.empty());
  }
  EXPECT_FALSE(error.isEmpty());

  // An unknown model makes Open return nullptr with an error.
  EXPECT_EQ(tw::Gphoto2Camera::Open(QStringLiteral("No Such Camera Model 9000"), port, &error), nullptr);
  EXPECT_FALSE(error.isEmpty());
}

TEST(CameraList, TheEnvironmentAddsAFolderCamera) {
  QTemporaryDir dir;
  const QString port = QStringLiteral("disk:") + dir.path();
  std::vector<tw::CameraInfo> cameras;
  {
    // kCameraEnvVar holds a formatted camera setting while this block runs, and ListCameras is
    // called within it.
    const ScopedEnvironment env{
        {tw::kCameraEnvVar,
         tw::FormatCameraSetting({kModel, kModel, port}).toUtf8()}};
    cameras = tw::ListCameras();
  }
  // The camera given by the variable is listed with the same model, name and port.
  EXPECT_NE(std::find(cameras.begin(), cameras.end(), tw::CameraInfo{kModel, kModel, port}),
            cameras.end());
}

}  // namespace
