/*
 * Finds the folders where media appear for a user, then compares two mount lists to pick out
 * removable media newly mounted below those folders.
 */
#include "platform/drive_watch.h"

#include <QSet>

namespace tw {

QStringList UserMediaRoots(const QString& User) {
  QStringList roots;
  // An empty user name, or one containing a slash, adds no per-user roots, so only /media remains.
  if (!User.isEmpty() && !User.contains(u'/')) {
    roots << QStringLiteral("/media/") + User << QStringLiteral("/run/media/") + User;
  }
  roots << QStringLiteral("/media");
  return roots;
}

QStringList NewMediaMounts(const std::vector<MountEntry>& Before,
                           const std::vector<MountEntry>& After, const QStringList& Roots,
                           const std::function<bool(const QString&)>& IsRemovable) {
  QSet<QString> known;
  for (const MountEntry& m : Before) known.insert(m.mountPoint);
  QStringList found;
  for (const MountEntry& m : After) {
    const QString& point = m.mountPoint;
    if (known.contains(point) || found.contains(point) || Roots.contains(point)) continue;
    bool below = false;
    for (const QString& root : Roots) {
      // For root /media, /media/usb0 counts but /mediax does not.
      if (point.startsWith(root + u'/') && point.size() > root.size() + 1) below = true;
    }
    // A null IsRemovable rejects every mount point.
    if (below && IsRemovable && IsRemovable(point)) found << point;
  }
  return found;
}

}  // namespace tw
