/*
 * Tests how a camera picture reaches local disk: WriteNewFile must create a file whose mode
 * follows the umask and whose modification time is the one passed in, and must refuse a size
 * mismatch without leaving a file behind. MoveFromCamera is then run against a FakeCamera while a
 * scoped fault hook fails one file-system step at a time. Each such failure must report Failed
 * with a message, keep the item on the camera and leave the target folder empty. The last test
 * swaps the camera opener for one that builds fakes, then restores it.
 */
#include "platform/camera/camera_device.h"
#include "platform/testing/fake_camera.h"
#include "platform/camera/new_file_writer.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

TEST(WriteNewFile, GivesTheUsualFileModeAndTheCamerasTime) {
  QTemporaryDir dir;
  const mode_t old = ::umask(027);
  // The filler writes three bytes and reports success only if all three were written, so the
  // expected size of 3 matches.
  const auto fill = [](int fd, QString*) { return ::write(fd, "abc", 3) == 3; };
  QString error;
  const bool ok = tw::camera_detail::WriteNewFile(dir.filePath("x"), fill, 3, 1600000000, &error);
  ::umask(old);
  ASSERT_TRUE(ok) << error.toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("x")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(st.st_mtime, 1600000000);
  // A wrong size is refused and nothing stays behind.
  EXPECT_FALSE(tw::camera_detail::WriteNewFile(dir.filePath("y"), fill, 4, -1, &error));
  EXPECT_TRUE(error.contains("Incomplete")) << error.toStdString();
  // Hidden entries are listed too, so a leftover temporary would show up here.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"x"});
}

TEST(WriteNewFile, AFailingFileSystemStepLeavesNothingAndKeepsTheCameraCopy) {
  for (const auto failing : {tw::fs::Operation::OpenTarget, tw::fs::Operation::Renameat2,
                             tw::fs::Operation::Rename}) {
    QTemporaryDir dir;
    tw::FakeCamera camera;
    const tw::CameraItemRef item = camera.AddItem("/DCIM/A.JPG", QByteArray(100, 'a')).ref;
    QString error;
    tw::CameraMoveResult result;
    {
      // The hook returns an errno for the chosen step and 0 for every other; the block ends it
      // before the folder is inspected.
      tw::fs::ScopedFaultHook hook([&](tw::fs::Operation op, const QString&) {
        // Renameat2 failing with EIO (not EINVAL) is a real failure, not a missing feature.
        return op == failing ? EIO : 0;
      });
      result = tw::MoveFromCamera(camera, item, dir.filePath("a.jpg"), &error);
    }
    EXPECT_EQ(result, tw::CameraMoveResult::Failed) << int(failing);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(camera.Contains(item));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << int(failing);
  }
}

// The camera's copy may go only once the local file and its name are on the disk: a failed
// sync of either keeps the picture on the camera and leaves no local file.
TEST(WriteNewFile, AFailedSyncKeepsThePictureOnTheCamera) {
  for (const auto failing : {tw::fs::Operation::Fsync, tw::fs::Operation::FsyncFolder}) {
    QTemporaryDir dir;
    tw::FakeCamera camera;
    const tw::CameraItemRef item = camera.AddItem("/DCIM/A.JPG", QByteArray(100, 'a')).ref;
    QString error;
    tw::CameraMoveResult result;
    {
      tw::fs::ScopedFaultHook hook(
          [&](tw::fs::Operation op, const QString&) { return op == failing ? EIO : 0; });
      result = tw::MoveFromCamera(camera, item, dir.filePath("a.jpg"), &error);
    }
    EXPECT_EQ(result, tw::CameraMoveResult::Failed) << int(failing);
    EXPECT_FALSE(error.isEmpty()) << int(failing);
    EXPECT_TRUE(camera.Contains(item)) << int(failing);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << int(failing);
  }
}

TEST(CameraOpener, ReplacesLibgphoto2ForTests) {
  auto previous = tw::SetCameraOpener([](const QString& model, const QString&, QString*) {
    return std::make_unique<tw::FakeCamera>(model);
  });
  const auto camera = tw::OpenCamera(QStringLiteral("Fake"), QStringLiteral("fake:"));
  // The previous opener is restored before any ASSERT can leave the test early, so later tests see
  // the usual opener.
  tw::SetCameraOpener(std::move(previous));
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->Name(), "Fake");
  QString error;
  // This goes through the restored opener, where an unknown model gives null and fills the error.
  EXPECT_EQ(tw::OpenCamera(QStringLiteral("No Such Camera Model 9000"), QStringLiteral("disk:/"), &error), nullptr);
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
