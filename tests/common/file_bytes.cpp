#include "common/file_bytes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace testfiles {

QByteArray ReadOrEmpty(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() ||
      !file.flush())
    throw std::runtime_error("cannot write test file " + path.toStdString());
}

QByteArray Sha256Hex(const QString& path) {
  return QCryptographicHash::hash(ReadOrEmpty(path), QCryptographicHash::Sha256).toHex();
}

namespace {
QByteArray RawPath(const QString& folder, const QByteArray& name) {
  return QFile::encodeName(folder) + '/' + name;
}
}  // namespace

void WriteRawName(const QString& folder, const QByteArray& name, const QByteArray& data) {
  const int fd = ::open(RawPath(folder, name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const bool ok = fd >= 0 && ::write(fd, data.constData(), size_t(data.size())) == data.size();
  if (fd >= 0) ::close(fd);
  if (!ok) throw std::runtime_error("cannot write test file " + RawPath(folder, name).toStdString());
}

QByteArray ReadRawName(const QString& folder, const QByteArray& name) {
  QByteArray out;
  const int fd = ::open(RawPath(folder, name).constData(), O_RDONLY);
  if (fd < 0) return out;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, n);
  ::close(fd);
  return out;
}

void RemoveAllRaw(const QString& path) {
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), ignored);
}

bool RawNameExists(const QString& folder, const QByteArray& name) {
  struct stat st {};
  return ::lstat(RawPath(folder, name).constData(), &st) == 0;
}

namespace {

void Check(bool ok, const char* what, const QString& path) {
  if (!ok) throw std::runtime_error(std::string(what) + " " + path.toStdString());
}

bool Before(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

void ChangeBehindOurBack(const QString& path, Change change, const QByteArray& data) {
  const QByteArray name = QFile::encodeName(path);
  struct stat old {};
  Check(::stat(name.constData(), &old) == 0, "cannot stat", path);
  // File systems stamp changes with a clock that ticks every few milliseconds: wait for a tick
  // after the file's last change, or a quick rewrite could carry the very same times.
  for (;;) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (Before(old.st_ctim, now) && Before(old.st_mtim, now)) break;
    ::usleep(1000);
  }
  const struct timespec oldTimes[2] = {old.st_atim, old.st_mtim};
  switch (change) {
    case Change::RewriteInPlace:
    case Change::RewriteInPlaceKeepingTime:
    case Change::Grow: {
      const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC | (change == Change::Grow ? O_APPEND : 0));
      Check(fd >= 0, "cannot open", path);
      const ssize_t written = change == Change::Grow ? ::write(fd, data.constData(), size_t(data.size()))
                                                     : ::pwrite(fd, data.constData(), size_t(data.size()), 0);
      const bool ok = written == data.size() && ::fsync(fd) == 0;
      ::close(fd);
      Check(ok, "cannot rewrite", path);
      if (change == Change::RewriteInPlaceKeepingTime)
        Check(::utimensat(AT_FDCWD, name.constData(), oldTimes, 0) == 0, "cannot set times", path);
      break;
    }
    case Change::ReplaceByRename: {
      const QString other = path + QStringLiteral(".other-program");
      Write(other, data);
      const QByteArray otherName = QFile::encodeName(other);
      Check(::chmod(otherName.constData(), old.st_mode & 07777) == 0, "cannot chmod", other);
      Check(::utimensat(AT_FDCWD, otherName.constData(), oldTimes, 0) == 0, "cannot set times", other);
      Check(::rename(otherName.constData(), name.constData()) == 0, "cannot rename over", path);
      break;
    }
  }
}

QByteArray ContentAfter(Change change, const QByteArray& old, const QByteArray& data) {
  return change == Change::Grow ? old + data : data;
}

}  // namespace testfiles
