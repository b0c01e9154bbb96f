#include "platform/camera/new_file_writer.h"

#include "platform/file_system.h"

#include <QDateTime>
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
  // /proc files report size 0, so read to the end rather than testing atEnd().
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("Umask:")) {
        bool ok = false;
        const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
        if (ok) return static_cast<mode_t>(value & 0777);
      }
    }
  }
  return 022;
}

}  // namespace

bool WriteNewFile(const QString& target, const FillFileFn& fill, qint64 expectedSize,
                  qint64 mtimeSeconds, QString* error) {
  const QFileInfo targetInfo(target);
  const QByteArray targetBytes = QFile::encodeName(target);
  struct stat existing {};
  if (::lstat(targetBytes.constData(), &existing) == 0) {
    SetError(error, QStringLiteral("\"%1\" already exists").arg(target));
    return false;
  }

  // The temporary file lives in the target's folder (the file system layer makes it), so
  // that the final rename stays on one file system and is atomic.
  QString tempName;
  if (const fs::Result made = fs::CreateTempBeside(target, tempName); !made) {
    SetError(error, made.message);
    return false;
  }
  const QByteArray tempPath = QFile::encodeName(tempName);
  const int fd = ::open(tempPath.constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, QStringLiteral("Cannot write \"%1\": %2").arg(target, ErrnoText(errno)));
    fs::DiscardTemp(tempName);
    return false;
  }

  bool ok = true;
  QString failure;
  // A fetched picture gets the usual file mode.
  ::fchmod(fd, 0666 & ~CurrentUmask());
  if (!fill(fd, &failure)) {
    ok = false;
    if (failure.isEmpty()) failure = QStringLiteral("The transfer failed");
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
    // A file without the camera's time is still a good file: a failure here is ignored.
    QFile file;
    if (file.open(fd, QIODevice::ReadWrite, QFileDevice::DontCloseHandle))
      file.setFileTime(QDateTime::fromSecsSinceEpoch(mtimeSeconds),
                       QFileDevice::FileModificationTime);
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = QStringLiteral("Cannot write \"%1\": %2").arg(target, ErrnoText(errno));
  }
  if (!ok) {
    fs::DiscardTemp(tempName);
    SetError(error, failure);
    return false;
  }
  // The file layer syncs the data, renames without replacing and syncs the folder; only when
  // all of that worked may the caller delete the camera's copy. It removes the temporary (or
  // the placed file) on any failure.
  if (const fs::Result placed = fs::CommitNewFile(tempName, target, expectedSize); !placed) {
    SetError(error, placed.error == EEXIST ? QStringLiteral("\"%1\" already exists").arg(target)
                                           : placed.message);
    return false;
  }
  return true;
}

}  // namespace tw::camera_detail
