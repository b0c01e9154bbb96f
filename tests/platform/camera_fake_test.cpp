/*
 * Tests the in-memory FakeCamera and MoveFromCamera run against it. SetUp adds two items: a 40×30
 * JPEG with a date and a 16×12 thumbnail, and a 1000-byte movie with neither. The tests read the
 * fake's per-call counters, its OnCall hook and the files left in a temporary folder. Per-item
 * switches (transferFailure, failDelete, reportedSize, sizeKnown) make single calls fail. This
 * shows that a failed transfer leaves no file and that a move deletes the camera's copy only after
 * a complete local file.
 */
#include "platform/testing/fake_camera.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Encodes a solid red picture to JPEG in memory, so the fake's bytes decode to the given size.
QByteArray JpegBytes(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return bytes;
}

// Gives empty bytes for a file that cannot be opened, so a missing file never matches real
// content.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FakeCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // AddItem returns a reference to the stored item, so its size and thumbnail can be set after
    // adding it.
    auto& first = camera_.AddItem(QStringLiteral("/DCIM/100TEST/IMG_0001.JPG"), JpegBytes(40, 30),
                                  tw::EncodeDateTime(2024, 5, 6, 7, 8, 9));
    first.width = 40;
    first.height = 30;
    first.thumbnail = QImage(16, 12, QImage::Format_RGB32);
    camera_.AddItem(QStringLiteral("/DCIM/101TEST/MVI_0002.MOV"), QByteArray(1000, 'v'));
  }
  QString Target(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
  // Hidden entries are listed too, so a leftover temporary file would show up even with a
  // dot-name.
  QStringList FolderEntries() const {
    return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  QTemporaryDir dir_;
  tw::FakeCamera camera_;
  // Each reference splits an added path into folder and name; missing_ names a file never added.
  const tw::CameraItemRef first_{"/DCIM/100TEST", "IMG_0001.JPG"};
  const tw::CameraItemRef second_{"/DCIM/101TEST", "MVI_0002.MOV"};
  const tw::CameraItemRef missing_{"/DCIM/100TEST", "GONE.JPG"};
};

TEST_F(FakeCameraTest, ListsItemsAndTheirFacts) {
  // The error starts non-empty, so the test sees that a successful ListItems clears it.
  QString error = QStringLiteral("stale");
  EXPECT_EQ(camera_.ListItems(&error), (std::vector<tw::CameraItemRef>{first_, second_}));
  EXPECT_TRUE(error.isEmpty());

  const tw::CameraItemFacts facts = camera_.Facts(first_, &error);
  EXPECT_TRUE(error.isEmpty());
  EXPECT_EQ(facts.name, "IMG_0001");
  EXPECT_EQ(facts.fullName, "/DCIM/100TEST/IMG_0001");
  EXPECT_EQ(facts.extension, "JPG");
  EXPECT_DOUBLE_EQ(facts.time, tw::EncodeDateTime(2024, 5, 6, 7, 8, 9));
  EXPECT_EQ(facts.size, camera_.Items()[0].bytes.size());
  EXPECT_EQ(facts.width, 40);
  EXPECT_EQ(camera_.Thumbnail(first_).size(), QSize(16, 12));
  EXPECT_TRUE(camera_.Thumbnail(second_).isNull());

  const tw::CameraItemFacts gone = camera_.Facts(missing_, &error);
  EXPECT_FALSE(error.isEmpty());
  // For an unknown item, Facts sets an error and gives kNoDate and size -1.
  EXPECT_EQ(gone.name, "GONE");  // the names come from the reference even then
  EXPECT_EQ(gone.time, tw::kNoDate);
  EXPECT_EQ(gone.size, -1);

  camera_.listError = QStringLiteral("The camera is gone");
  EXPECT_TRUE(camera_.ListItems(&error).empty());
  EXPECT_EQ(error, "The camera is gone");
  // Failing calls are counted too: two lists (one ok, one with listError), two facts, two
  // thumbnails.
  EXPECT_EQ(camera_.calls.list, 2);
  EXPECT_EQ(camera_.calls.facts, 2);
  EXPECT_EQ(camera_.calls.thumbnail, 2);
}

TEST_F(FakeCameraTest, TransfersIntoANewFileAndDecodes) {
  QString error;
  ASSERT_TRUE(camera_.TransferToFile(first_, Target("a.jpg"), &error)) << error.toStdString();
  EXPECT_EQ(ReadAll(Target("a.jpg")), camera_.Items()[0].bytes);
  EXPECT_EQ(FolderEntries(), QStringList{"a.jpg"});  // no temporary left behind
  // The movie's bytes are not a picture, so its TransferToImage gives a null image and an error;
  // both calls count.
  EXPECT_EQ(camera_.TransferToImage(first_, &error).size(), QSize(40, 30));
  EXPECT_TRUE(camera_.TransferToImage(second_, &error).isNull());
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(camera_.calls.transferToFile, 1);
  EXPECT_EQ(camera_.calls.transferToImage, 2);
}

TEST_F(FakeCameraTest, NeverReplacesAnExistingFile) {
  QFile existing(Target("a.jpg"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("precious");
  existing.close();
  QString error;
  EXPECT_FALSE(camera_.TransferToFile(first_, Target("a.jpg"), &error));
  EXPECT_TRUE(error.contains("already exists")) << error.toStdString();
  EXPECT_EQ(ReadAll(Target("a.jpg")), "precious");
  EXPECT_EQ(FolderEntries(), QStringList{"a.jpg"});
}

TEST_F(FakeCameraTest, AFailedTransferLeavesNoFile) {
  // Refuse, Midway and Short must each fail with an error and leave the folder empty, with no
  // part-written target or temporary.
  for (const auto failure : {tw::FakeTransferFailure::Refuse, tw::FakeTransferFailure::Midway,
                             tw::FakeTransferFailure::Short}) {
    camera_.Find(first_)->transferFailure = failure;
    QString error;
    EXPECT_FALSE(camera_.TransferToFile(first_, Target("a.jpg"), &error)) << int(failure);
    EXPECT_FALSE(error.isEmpty()) << int(failure);
    EXPECT_TRUE(FolderEntries().isEmpty()) << int(failure) << FolderEntries().join(',').toStdString();
  }
  QString error;
  EXPECT_FALSE(camera_.TransferToFile(missing_, Target("b.jpg"), &error));
  // An unknown item and a target inside a folder that does not exist fail the same way.
  EXPECT_FALSE(camera_.TransferToFile(second_, Target("no/such/folder/b.mov"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(FolderEntries().isEmpty());
}

TEST_F(FakeCameraTest, DeletesAndReportsEveryCall) {
  QStringList seen;
  // OnCall sees each delete, failed ones included, in call order.
  camera_.OnCall = [&](const QString& operation, const tw::CameraItemRef& item) {
    seen << operation + QLatin1Char(' ') + item.name;
  };
  camera_.Find(second_)->failDelete = true;
  QString error;
  EXPECT_FALSE(camera_.Delete(second_, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(camera_.Contains(second_));
  EXPECT_TRUE(camera_.Delete(first_, &error));
  EXPECT_TRUE(error.isEmpty());
  EXPECT_FALSE(camera_.Contains(first_));
  // The second delete fails because the item is gone, yet it is still counted and reported, making
  // three removes.
  EXPECT_FALSE(camera_.Delete(first_, &error));  // already gone
  EXPECT_EQ(camera_.calls.remove, 3);
  EXPECT_EQ(seen, (QStringList{"delete MVI_0002.MOV", "delete IMG_0001.JPG", "delete IMG_0001.JPG"}));
}

TEST_F(FakeCameraTest, MoveDeletesOnlyAfterACompleteLocalFile) {
  QString error;
  // Moved means the local file was written and then the camera's copy was deleted.
  EXPECT_EQ(tw::MoveFromCamera(camera_, first_, Target("a.jpg"), &error), tw::CameraMoveResult::Moved);
  EXPECT_TRUE(error.isEmpty());
  EXPECT_FALSE(camera_.Contains(first_));
  EXPECT_FALSE(ReadAll(Target("a.jpg")).isEmpty());

  // A failed or short transfer never deletes.
  for (const auto failure : {tw::FakeTransferFailure::Midway, tw::FakeTransferFailure::Short}) {
    camera_.Find(second_)->transferFailure = failure;
    EXPECT_EQ(tw::MoveFromCamera(camera_, second_, Target("b.mov"), &error),
              tw::CameraMoveResult::Failed);
    EXPECT_TRUE(camera_.Contains(second_));
  }
  // Only the successful move deleted anything; the two failed transfers made no remove call.
  EXPECT_EQ(camera_.calls.remove, 1);

  // An existing target is not a reason to delete the camera's copy.
  camera_.Find(second_)->transferFailure = tw::FakeTransferFailure::None;
  // a.jpg exists from the first move, so the transfer is refused and the camera keeps its copy.
  EXPECT_EQ(tw::MoveFromCamera(camera_, second_, Target("a.jpg"), &error),
            tw::CameraMoveResult::Failed);

  // A device that reports a wrong size keeps its picture; so does a refused deletion.
  camera_.Find(second_)->reportedSize = 5;
  // A reported size of 5 disagrees with the 1000 bytes written, so the move fails. The next move
  // to c.mov succeeds, which shows this one left no file behind.
  EXPECT_EQ(tw::MoveFromCamera(camera_, second_, Target("c.mov"), &error),
            tw::CameraMoveResult::Failed);
  camera_.Find(second_)->reportedSize = -1;
  camera_.Find(second_)->sizeKnown = false;
  // With the size unknown, the copy cannot be checked against the device. The file is kept but the
  // camera's copy stays: CopiedOnly.
  EXPECT_EQ(tw::MoveFromCamera(camera_, second_, Target("c.mov"), &error),
            tw::CameraMoveResult::CopiedOnly);
  EXPECT_TRUE(camera_.Contains(second_));
  camera_.Find(second_)->sizeKnown = true;
  camera_.Find(second_)->failDelete = true;
  // The copy completes but the deletion is refused, so the result is CopiedOnly with an error.
  EXPECT_EQ(tw::MoveFromCamera(camera_, second_, Target("d.mov"), &error),
            tw::CameraMoveResult::CopiedOnly);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(camera_.Contains(second_));
  EXPECT_EQ(ReadAll(Target("d.mov")), QByteArray(1000, 'v'));
  // Only the complete copies remain; no b.mov exists from the failed moves.
  EXPECT_EQ(FolderEntries(), (QStringList{"a.jpg", "c.mov", "d.mov"}));
}

}  // namespace
