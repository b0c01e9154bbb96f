#include "platform/drives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/safe_name.h"

namespace tw {

namespace {

// mountinfo escapes blank, tab, newline and backslash in paths as \ooo (octal).
QString unescapeMountField(const QByteArray& field) {
  QByteArray out;
  out.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const QByteArray oct = field.mid(i + 1, 3);
      bool ok = false;
      const int value = oct.toInt(&ok, 8);
      if (ok && oct.size() == 3 && value < 256) {
        out.append(char(value));
        i += 3;
        continue;
      }
    }
    out.append(field[i]);
  }
  return QFile::decodeName(out);
}

bool isSameOrParent(const QString& mountPoint, const QString& path) {
  if (mountPoint == QLatin1String("/")) return true;
  return path == mountPoint || path.startsWith(mountPoint + u'/');
}

QString readFirstLine(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readLine()).trimmed();
}

// The nearest ancestor of an absolute path that exists, with symbolic links resolved (mount
// points in mountinfo are real paths).
QString nearestExistingAncestor(const QString& path) {
  QString current = LexicalCleanPath(path);
  while (true) {
    const QFileInfo info(current);
    if (info.exists()) return info.canonicalFilePath();
    if (current == QLatin1String("/")) return QString();
    const qsizetype slash = current.lastIndexOf(u'/');
    current = slash <= 0 ? QStringLiteral("/") : current.left(slash);
  }
}

// deviceDir: a canonical sysfs device folder (disk or partition). Device-mapper and RAID
// devices (an encrypted USB stick, say) are judged by the devices under them ("slaves").
bool isRemovableDevice(QString deviceDir, const QString& sysRoot, int depth) {
  if (deviceDir.isEmpty() || depth > 4) return false;
  if (QFileInfo::exists(deviceDir + QStringLiteral("/partition"))) deviceDir = QFileInfo(deviceDir).path();

  const QString name = QFileInfo(deviceDir).fileName();
  if (name.startsWith(QLatin1String("sr")) || name.startsWith(QLatin1String("mmcblk"))) return true;
  if (readFirstLine(deviceDir + QStringLiteral("/removable")) == QLatin1String("1")) return true;
  // Card readers and USB disks often report removable=0; their device path runs through a USB
  // host controller ("usb1", "usb2", ...).
  const QString relative =
      !sysRoot.isEmpty() && deviceDir.startsWith(sysRoot) ? deviceDir.mid(sysRoot.size()) : deviceDir;
  for (const QString& part : relative.split(u'/', Qt::SkipEmptyParts)) {
    if (part.startsWith(QLatin1String("usb"))) return true;
  }
  const QDir slaves(deviceDir + QStringLiteral("/slaves"));
  for (const QString& slave : slaves.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
    if (isRemovableDevice(QFileInfo(slaves.filePath(slave)).canonicalFilePath(), sysRoot, depth + 1)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<MountEntry> ReadMountInfo(const QString& mountinfo) {
  std::vector<MountEntry> mounts;
  QFile f(mountinfo);
  if (!f.open(QIODevice::ReadOnly)) return mounts;
  while (!f.atEnd()) {
    // id parent major:minor root mount-point options [optional fields] - fstype source super
    const QList<QByteArray> fields = f.readLine().trimmed().split(' ');
    if (fields.size() < 5) continue;
    const QList<QByteArray> device = fields[2].split(':');
    if (device.size() != 2) continue;
    MountEntry entry;
    entry.mountPoint = unescapeMountField(fields[4]);
    bool okMajor = false, okMinor = false;
    entry.major = device[0].toInt(&okMajor);
    entry.minor = device[1].toInt(&okMinor);
    if (!okMajor || !okMinor) continue;
    const qsizetype dash = fields.indexOf("-", 6);
    if (dash >= 0 && dash + 2 < fields.size()) {
      entry.fsType = QString::fromUtf8(fields[dash + 1]);
      entry.source = unescapeMountField(fields[dash + 2]);
    }
    mounts.push_back(std::move(entry));
  }
  return mounts;
}

bool FindMountOf(const QString& path, const QString& mountinfo, MountEntry& out) {
  bool found = false;
  for (MountEntry& entry : ReadMountInfo(mountinfo)) {
    if (!isSameOrParent(entry.mountPoint, path)) continue;
    if (found && entry.mountPoint.size() < out.mountPoint.size()) continue;
    out = std::move(entry);
    found = true;
  }
  return found;
}

bool IsRemovablePath(const QString& path, const QString& sysfsRoot, const QString& mountinfo) {
  if (path.isEmpty() || path.contains(QChar(0))) return false;
  const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
  const QString existing = nearestExistingAncestor(absolute);
  if (existing.isEmpty()) return false;

  MountEntry mount;
  if (!FindMountOf(existing, mountinfo, mount)) return false;
  if (mount.major == 0) return false;  // anonymous devices: tmpfs, proc, overlay, btrfs subvolumes

  // /sys/dev/block/M:m links to the device under /sys/devices.
  const QString link = QStringLiteral("%1/dev/block/%2:%3").arg(sysfsRoot).arg(mount.major).arg(mount.minor);
  return isRemovableDevice(QFileInfo(link).canonicalFilePath(), QFileInfo(sysfsRoot).canonicalFilePath(), 0);
}

}  // namespace tw
