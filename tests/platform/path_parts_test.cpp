#include "platform/path_parts.h"

#include <gtest/gtest.h>

namespace {

TEST(PathParts, NameFolderAndExtension) {
  struct Case {
    const char* path;
    const char* name;
    const char* folder;
    const char* extension;
  };
  const Case cases[] = {
      {"/a/b.jpg", "b.jpg", "/a/", ".jpg"},
      {"/a.b/c", "c", "/a.b/", ""},            // a dot in a folder name is not an extension
      {"/a.b/c.tar.JPG", "c.tar.JPG", "/a.b/", ".JPG"},
      {"/a/.hidden", ".hidden", "/a/", ".hidden"},
      {"/a/b.", "b.", "/a/", "."},
      {"b.png", "b.png", "", ".png"},           // no folder part
      {"/a/", "", "/a/", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    const QString path = QString::fromUtf8(c.path);
    EXPECT_EQ(tw::FileNamePart(path), QString::fromUtf8(c.name)) << c.path;
    EXPECT_EQ(tw::FolderPart(path), QString::fromUtf8(c.folder)) << c.path;
    EXPECT_EQ(tw::ExtensionPart(path), QString::fromUtf8(c.extension)) << c.path;
  }
}

}  // namespace
