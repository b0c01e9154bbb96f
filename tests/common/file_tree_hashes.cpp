#include "common/file_tree_hashes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

ContentCounts HashFilesUnder(const QStringList& roots) {
  ContentCounts counts;
  for (const QString& root : roots) {
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile file(it.next());
      if (!file.open(QIODevice::ReadOnly)) continue;
      QCryptographicHash hash(QCryptographicHash::Sha256);
      hash.addData(&file);
      ++counts[hash.result().toHex()];
    }
  }
  return counts;
}

QStringList LostContents(const ContentCounts& before, const ContentCounts& after) {
  QStringList lost;
  for (const auto& [hash, count] : before) {
    const auto found = after.find(hash);
    if (found == after.end() || found->second < count) lost << QString::fromLatin1(hash);
  }
  return lost;
}

QStringList HiddenFilesUnder(const QString& root) {
  QStringList hidden;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (it.fileName().startsWith(u'.')) hidden << QDir(root).relativeFilePath(path);
  }
  return hidden;
}
