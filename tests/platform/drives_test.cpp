#include "platform/drives.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// A fake sysfs and mountinfo: one disk of each kind, each mounted under <tmp>/mnt.
class FakeSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    base_ = QFileInfo(tmp_.path()).canonicalFilePath();
    sys_ = base_ + "/sys";
    // Partition sdb1 of a USB stick that claims not to be removable.
    addDevice("8:17", "devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb",
              "sdb1", "0");
    // An optical drive: the whole disk is mounted, and it reports removable=0 here.
    addDevice("11:0", "devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0", "",
              "0");
    // An SD card in a built-in reader.
    addDevice("179:1", "devices/platform/soc/mmc_host/mmc0/mmc0:0001/block/mmcblk0", "mmcblk0p1", "0");
    // The internal NVMe disk.
    addDevice("259:2", "devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1", "nvme0n1p2",
              "0");
    // A SATA disk that reports itself removable (a hot-swap bay).
    addDevice("8:33", "devices/pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0/block/sdc", "sdc1",
              "1");

    for (const char* dir : {"mnt/usb/DCIM/100CANON", "mnt/cdrom", "mnt/my card", "mnt/ram", "mnt/sata",
                            "mnt/unknown", "home/user"}) {
      ASSERT_TRUE(QDir().mkpath(base_ + "/" + dir));
    }
    mountinfo_ = base_ + "/mountinfo";
    QFile f(mountinfo_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray b = QFile::encodeName(base_);
    f.write("21 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n");
    f.write("30 21 8:17 / " + b + "/mnt/usb rw,nosuid shared:5 - vfat /dev/sdb1 rw\n");
    f.write("31 21 11:0 / " + b + "/mnt/cdrom ro - iso9660 /dev/sr0 ro\n");
    f.write("32 21 179:1 / " + b + "/mnt/my\\040card rw - exfat /dev/mmcblk0p1 rw\n");
    f.write("33 21 0:45 / " + b + "/mnt/ram rw - tmpfs tmpfs rw\n");
    f.write("34 21 8:33 / " + b + "/mnt/sata rw - ext4 /dev/sdc1 rw\n");
    f.write("35 21 8:99 / " + b + "/mnt/unknown rw - ext4 /dev/sdz9 rw\n");
  }

  void addDevice(const QString& majorMinor, const QString& diskDir, const QString& partition,
                 const char* removable) {
    const QString disk = sys_ + "/" + diskDir;
    ASSERT_TRUE(QDir().mkpath(disk));
    writeFile(disk + "/removable", removable);
    QString target = disk;
    if (!partition.isEmpty()) {
      target = disk + "/" + partition;
      ASSERT_TRUE(QDir().mkpath(target));
      writeFile(target + "/partition", "1");
    }
    ASSERT_TRUE(QDir().mkpath(sys_ + "/dev/block"));
    ASSERT_TRUE(QFile::link(target, sys_ + "/dev/block/" + majorMinor));
  }

  static void writeFile(const QString& name, const char* text) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.write("\n");
  }

  bool removable(const QString& relative) const {
    return tw::IsRemovablePath(base_ + "/" + relative, sys_, mountinfo_);
  }

  QTemporaryDir tmp_;
  QString base_, sys_, mountinfo_;
};

TEST_F(FakeSystem, AnswersPerDeviceKind) {
  struct Case {
    const char* path;
    bool removable;
  } const cases[] = {
      {"mnt/usb", true},                       // USB in the device path
      {"mnt/usb/DCIM/100CANON", true},
      {"mnt/usb/DCIM/missing/IMG_0001.JPG", true},  // nearest existing ancestor decides
      {"mnt/cdrom", true},                     // sr*
      {"mnt/my card", true},                   // mmcblk*, escaped mount point
      {"mnt/sata", true},                      // removable=1
      {"home/user", false},                    // nvme root file system
      {"mnt/ram", false},                      // tmpfs: no block device
      {"mnt/unknown", false},                  // device sysfs does not know
      {"mnt/ram/not/there", false},
      {"nowhere/at/all", false},               // missing path on the root file system
  };
  for (const auto& c : cases) EXPECT_EQ(removable(c.path), c.removable) << c.path;
}

TEST_F(FakeSystem, LongestMountPointWins) {
  tw::MountEntry entry;
  ASSERT_TRUE(tw::FindMountOf(base_ + "/mnt/usb/DCIM", mountinfo_, entry));
  EXPECT_EQ(entry.mountPoint, base_ + "/mnt/usb");
  EXPECT_EQ(entry.major, 8);
  EXPECT_EQ(entry.minor, 17);
  EXPECT_EQ(entry.fsType, "vfat");
  EXPECT_EQ(entry.source, "/dev/sdb1");
  // "/mnt/usbx" is not below "/mnt/usb".
  ASSERT_TRUE(tw::FindMountOf(base_ + "/mnt/usbx", mountinfo_, entry));
  EXPECT_EQ(entry.mountPoint, "/");
}

TEST_F(FakeSystem, BadInputsAreNotRemovable) {
  EXPECT_FALSE(tw::IsRemovablePath("", sys_, mountinfo_));
  EXPECT_FALSE(tw::IsRemovablePath(base_ + "/mnt/usb", sys_, base_ + "/no-mountinfo"));
  EXPECT_FALSE(tw::IsRemovablePath(base_ + "/mnt/usb", base_ + "/no-sys", mountinfo_));
}

}  // namespace
