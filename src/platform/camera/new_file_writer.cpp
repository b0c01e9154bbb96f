#include "platform/camera/new_file_writer.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::camera_detail {
namespace {

void SetError(QString* error, const QString& text) {
  if (error) *error = text;
}

QString ErrnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// The process umask, read without changing it (umask() would briefly change it for every
// thread of the process).
mode_t CurrentUmask() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    while (!status.atEnd()) {
      const QByteArray line = status.readLine();
      if (line.startsWith("Umask:")) {
        bool ok = false;
        const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
        if (ok) return static_cast<mode_t>(value & 0777);
      }
    }
  }
  return 022;
}

void SyncFolderOf(const QByteArray& path) {
  const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
  const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace

QString TemporaryPrefixFor(const QString& target) {
  return QStringLiteral(".") + QFileInfo(target).fileName() + QStringLiteral(".twpart-");
}

bool RenameNoReplace(const QString& from, const QString& to, QString* error) {
  const QByteArray src = QFile::encodeName(from);
  const QByteArray dst = QFile::encodeName(to);
  if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
    return true;
  const int renameErr = errno;
  if (renameErr != EINVAL && renameErr != ENOSYS && renameErr != ENOTSUP) {
    SetError(error, renameErr == EEXIST
                        ? QStringLiteral("\"%1\" already exists").arg(to)
                        : QStringLiteral("Cannot rename \"%1\" to \"%2\": %3")
                              .arg(from, to, ErrnoText(renameErr)));
    return false;
  }
  // The file system cannot rename without replacing: link() also refuses an existing target.
  if (::link(src.constData(), dst.constData()) != 0) {
    const int linkErr = errno;
    SetError(error, linkErr == EEXIST ? QStringLiteral("\"%1\" already exists").arg(to)
                                      : QStringLiteral("Cannot rename \"%1\" to \"%2\": %3")
                                            .arg(from, to, ErrnoText(linkErr)));
    return false;
  }
  ::unlink(src.constData());  // the data is safe under the new name either way
  return true;
}

bool WriteNewFile(const QString& target, const FillFileFn& fill, qint64 expectedSize,
                  qint64 mtimeSeconds, QString* error) {
  const QFileInfo targetInfo(target);
  const QByteArray targetBytes = QFile::encodeName(target);
  struct stat existing {};
  if (::lstat(targetBytes.constData(), &existing) == 0) {
    SetError(error, QStringLiteral("\"%1\" already exists").arg(target));
    return false;
  }

  // The temporary file lives in the target's folder so that the final rename stays on one
  // file system and is atomic.
  QByteArray tempPath = QFile::encodeName(targetInfo.absolutePath() + QLatin1Char('/') +
                                          TemporaryPrefixFor(target) + QStringLiteral("XXXXXX"));
  const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
  if (fd < 0) {
    SetError(error, QStringLiteral("Cannot create a file in \"%1\": %2")
                        .arg(targetInfo.absolutePath(), ErrnoText(errno)));
    return false;
  }
  const QString tempName = QFile::decodeName(tempPath);

  bool ok = true;
  QString failure;
  // mkostemp makes the file private (0600); a fetched picture gets the usual file mode.
  ::fchmod(fd, 0666 & ~CurrentUmask());
  if (!fill(fd, &failure)) {
    ok = false;
    if (failure.isEmpty()) failure = QStringLiteral("The transfer failed");
  }
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    failure = QStringLiteral("Cannot write \"%1\": %2").arg(target, ErrnoText(errno));
  }
  struct stat written {};
  if (ok && ::fstat(fd, &written) != 0) {
    ok = false;
    failure = QStringLiteral("Cannot check \"%1\": %2").arg(target, ErrnoText(errno));
  }
  if (ok && expectedSize >= 0 && written.st_size != expectedSize) {
    ok = false;
    failure = QStringLiteral("Incomplete transfer of \"%1\": %2 of %3 bytes")
                  .arg(target)
                  .arg(qint64(written.st_size))
                  .arg(expectedSize);
  }
  if (ok && mtimeSeconds >= 0) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(mtimeSeconds), 0}};
    ::futimens(fd, times);  // a file without the camera's time is still a good file
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = QStringLiteral("Cannot write \"%1\": %2").arg(target, ErrnoText(errno));
  }
  if (ok && !RenameNoReplace(tempName, target, &failure)) ok = false;
  if (!ok) {
    ::unlink(tempPath.constData());
    SetError(error, failure);
    return false;
  }
  SyncFolderOf(targetBytes);
  return true;
}

}  // namespace tw::camera_detail
