// tarnwick-drivesense [--program PATH] [--mountinfo FILE] [--sysfs DIR] [--media-root DIR]
//
// Watches the mount table and starts Tarnwick on each removable medium newly mounted in the
// user's media folders. One runs per user: a second start ends at once. Tarnwick is started
// with an argument list (never through a shell), so any mount path is passed as it is; when
// Tarnwick already runs, it hands the folder over to the running window.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <poll.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/drive_watch.h"
#include "platform/drives.h"

namespace {

QString optionValue(const QStringList& args, const QString& name, const QString& fallback) {
  const qsizetype i = args.indexOf(name);
  return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
}

QString userName() {
  if (const passwd* pw = ::getpwuid(::getuid())) return QString::fromLocal8Bit(pw->pw_name);
  return qEnvironmentVariable("USER");
}

// Waits until the mount table may have changed: the kernel flags /proc's mountinfo; a plain
// file (tests) is simply looked at again after a moment.
void waitForChange(const QString& mountinfo) {
  QFile f(mountinfo);
  if (mountinfo.startsWith(QLatin1String("/proc/")) && f.open(QIODevice::ReadOnly)) {
    pollfd pfd{f.handle(), POLLPRI, 0};
    ::poll(&pfd, 1, 5000);
    return;
  }
  QThread::msleep(200);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  const QString program = optionValue(args, QStringLiteral("--program"),
                                      QCoreApplication::applicationDirPath() +
                                          QStringLiteral("/tarnwick"));
  const QString mountinfo =
      optionValue(args, QStringLiteral("--mountinfo"), QStringLiteral("/proc/self/mountinfo"));
  const QString sysfs = optionValue(args, QStringLiteral("--sysfs"), QStringLiteral("/sys"));

  const QString runtime =
      QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/tarnwick");
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The table as it is now is read before the lock is taken: once the lock is there, whatever
  // is mounted later counts as new (a session script, or a test, can tell from the lock file
  // that the watch has begun).
  std::vector<tw::MountEntry> known = tw::ReadMountInfo(mountinfo);
  QLockFile lock(runtime + QStringLiteral("/drivesense.lock"));
  lock.setStaleLockTime(0);
  if (!lock.tryLock(0)) return 0;  // already watching for this user

  const QString mediaRoot = optionValue(args, QStringLiteral("--media-root"), QString());
  const QStringList roots =
      mediaRoot.isEmpty() ? tw::UserMediaRoots(userName()) : QStringList{QDir::cleanPath(mediaRoot)};
  for (;;) {
    waitForChange(mountinfo);
    const std::vector<tw::MountEntry> now = tw::ReadMountInfo(mountinfo);
    if (now.empty()) continue;  // unreadable for a moment: everything would look new
    const QStringList added = tw::NewMediaMounts(known, now, roots, [&](const QString& point) {
      return tw::IsRemovablePath(point, sysfs, mountinfo);
    });
    for (const QString& point : added) QProcess::startDetached(program, {point});
    known = now;
  }
}
