#include "platform/drive_watch.h"

#include <gtest/gtest.h>

namespace {

std::vector<tw::MountEntry> Mounts(std::initializer_list<const char*> points) {
  std::vector<tw::MountEntry> mounts;
  for (const char* p : points) mounts.push_back({QString::fromUtf8(p), 8, 1, "vfat", "/dev/sdb1"});
  return mounts;
}

TEST(DriveWatch, OnlyNewRemovableMountsBelowTheMediaFolders) {
  const QStringList roots = tw::UserMediaRoots("anna");
  EXPECT_EQ(roots, QStringList({"/media/anna", "/run/media/anna", "/media"}));
  EXPECT_EQ(tw::UserMediaRoots("../x"), QStringList({"/media"}));  // no odd user folders

  const auto before = Mounts({"/", "/home", "/media/anna/OLD"});
  const auto after = Mounts({"/", "/home", "/media/anna/OLD", "/media/anna/EOS_DIGITAL",
                             "/run/media/anna/my card", "/mnt/backup", "/media/anna",
                             "/media/usb0", "/media/annabel/X", "/media/anna/FIXED",
                             "/media/anna/EOS_DIGITAL"});
  const auto removable = [](const QString& point) { return !point.endsWith("FIXED"); };
  EXPECT_EQ(tw::NewMediaMounts(before, after, roots, removable),
            QStringList({"/media/anna/EOS_DIGITAL", "/run/media/anna/my card", "/media/usb0",
                         "/media/annabel/X"}));
  EXPECT_TRUE(tw::NewMediaMounts(after, after, roots, removable).isEmpty());
}

}  // namespace
