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

}  // namespace testfiles
