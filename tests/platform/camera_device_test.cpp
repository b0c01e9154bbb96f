/*
 * Tests the camera naming helpers. SplitCameraFileName cuts a path into a name and an extension,
 * and CameraItemRef joins a folder and a name. ParseCameraSetting and FormatCameraSetting turn a
 * "model@port" setting into a camera description and back.
 */
#include "platform/camera/camera_device.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
  const char* fileName;
  const char* name;
  const char* extension;
};

TEST(CameraFileName, SplitsAtTheLastDotOfTheLastPart) {
  const SplitCase cases[] = {
      {"IMG_0001.JPG", "IMG_0001", "JPG"},
      {"a.b.jpg", "a.b", "jpg"},
      {"README", "README", ""},
      {".hidden", ".hidden", ""},
      {"trailing.", "trailing", ""},
      {"/DCIM/100TEST/IMG_0001.JPG", "/DCIM/100TEST/IMG_0001", "JPG"},
      {"/DCIM/1.00/NOEXT", "/DCIM/1.00/NOEXT", ""},
      {"", "", ""},
  };
  // A dot in a folder, as in "/DCIM/1.00/NOEXT", is not used for the split. A leading dot keeps
  // the whole name, and a trailing dot is dropped, leaving an empty extension.
  for (const SplitCase& c : cases) {
    // Both outputs start as "stale", which proves the function writes both, even an empty
    // extension.
    QString name = QStringLiteral("stale"), extension = QStringLiteral("stale");
    tw::SplitCameraFileName(QString::fromUtf8(c.fileName), &name, &extension);
    EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.fileName;
    EXPECT_EQ(extension, QString::fromUtf8(c.extension)) << c.fileName;
  }
}

TEST(CameraItemRef, PathJoinsFolderAndName) {
  EXPECT_EQ((tw::CameraItemRef{"/DCIM/100TEST", "A.JPG"}.Path()), "/DCIM/100TEST/A.JPG");
  // The root folder gives "/A.JPG", with no doubled slash.
  EXPECT_EQ((tw::CameraItemRef{"/", "A.JPG"}.Path()), "/A.JPG");
  EXPECT_TRUE(tw::CameraItemRef{}.IsNull());
}

TEST(CameraSetting, ParsesModelAtPort) {
  const auto dir = tw::ParseCameraSetting(QStringLiteral("Directory Browse@disk:/a@b/c"));
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(dir->model, "Directory Browse");
  EXPECT_EQ(dir->port, "disk:/a@b/c");  // only the first "@" separates
  EXPECT_EQ(dir->name, "Directory Browse");
  EXPECT_EQ(tw::FormatCameraSetting(*dir), "Directory Browse@disk:/a@b/c");  // and back

  // A setting with no "@", an empty model or an empty port is refused, and so is " @ ".
  for (const char* bad : {"", "Directory Browse", "@disk:/x", "Directory Browse@", " @ "})
    EXPECT_FALSE(tw::ParseCameraSetting(QString::fromUtf8(bad)).has_value()) << bad;
}

}  // namespace
