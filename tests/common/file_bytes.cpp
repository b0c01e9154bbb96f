#include "common/file_bytes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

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

}  // namespace testfiles
