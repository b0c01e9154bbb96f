#include "platform/camera/camera_device.h"
#include "platform/camera/fake_camera.h"
#include "platform/camera/new_file_writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(RenameNoReplace, MovesOnlyOntoAFreeName) {
  QTemporaryDir dir;
  const QString a = dir.filePath("a"), b = dir.filePath("b"), c = dir.filePath("c");
  WriteFile(a, "first");
  WriteFile(b, "second");
  QString error;
  EXPECT_FALSE(tw::camera_detail::RenameNoReplace(a, b, &error));
  EXPECT_TRUE(error.contains("already exists"));
  EXPECT_EQ(ReadAll(a), "first");
  EXPECT_EQ(ReadAll(b), "second");
  EXPECT_TRUE(tw::camera_detail::RenameNoReplace(a, c, &error));
  EXPECT_FALSE(QFile::exists(a));
  EXPECT_EQ(ReadAll(c), "first");
  EXPECT_FALSE(tw::camera_detail::RenameNoReplace(a, dir.filePath("d"), &error));  // a is gone
}

TEST(WriteNewFile, GivesTheUsualFileModeAndTheCamerasTime) {
  QTemporaryDir dir;
  const mode_t old = ::umask(027);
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
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"x"});
}

TEST(CameraOpener, ReplacesLibgphoto2ForTests) {
  auto previous = tw::SetCameraOpener([](const QString& model, const QString&, QString*) {
    return std::make_unique<tw::FakeCamera>(model);
  });
  const auto camera = tw::OpenCamera(QStringLiteral("Fake"), QStringLiteral("fake:"));
  tw::SetCameraOpener(std::move(previous));
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->Name(), "Fake");
  QString error;
  EXPECT_EQ(tw::OpenCamera(QStringLiteral("No Such Camera Model 9000"), QStringLiteral("disk:/"), &error), nullptr);
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
