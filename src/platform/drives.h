#pragma once
// Whether a path lies on removable media (a memory card, a USB stick or disk, an optical disc):
// the start-up browses such a source automatically. Linux has no drive letters, so the answer
// comes from the mount that holds the path and the block device behind that mount, as sysfs
// describes it. The sysfs and mountinfo locations are parameters so tests can build fakes.
#include <QString>

#include <vector>

namespace tw {

struct MountEntry {
  QString mountPoint;  // unescaped
  int major = 0;
  int minor = 0;
  QString fsType;
  QString source;
};

// Every mount of a mountinfo file, in its order (paths unescaped); empty when unreadable.
std::vector<MountEntry> ReadMountInfo(const QString& mountinfo);

// The mount that holds path (an absolute, existing path) according to a mountinfo file: the
// longest mount point that equals path or is a parent of it; among equal mount points the last
// listed wins (it is mounted on top). False when none matches or the file cannot be read.
bool FindMountOf(const QString& path, const QString& mountinfo, MountEntry& out);

// True when the nearest existing ancestor of path is on a mount whose block device (for a
// partition: its disk) is removable: sysfs "removable" is 1, the disk is an optical drive (sr*)
// or an MMC/SD card (mmcblk*), or the device hangs off a USB bus. False for everything else:
// an empty path, virtual file systems (tmpfs, proc, ...), devices sysfs does not know, and
// unreadable inputs. A device-mapper or RAID device (an encrypted stick) is removable when a
// device under it is. Network mounts count as not removable.
bool IsRemovablePath(const QString& path, const QString& sysfsRoot = QStringLiteral("/sys"),
                     const QString& mountinfo = QStringLiteral("/proc/self/mountinfo"));

}  // namespace tw
