#include "common/folder_snapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

FolderSnapshot SnapshotFolder(const QString& folder) {
  FolderSnapshot snapshot;
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& info : entries) {
    FolderEntry entry;
    entry.Kind = info.isSymLink() ? QStringLiteral("link")
                 : info.isDir()   ? QStringLiteral("folder")
                 : info.isFile()  ? QStringLiteral("file")
                                  : QStringLiteral("other");
    entry.Permissions = int(info.permissions());
    if (entry.Kind == QLatin1String("file")) {
      QFile file(info.filePath());
      if (file.open(QIODevice::ReadOnly)) entry.Bytes = file.readAll();
    }
    snapshot[info.fileName().toStdString()] = entry;
  }
  return snapshot;
}

void PrintTo(const FolderEntry& entry, std::ostream* out) {
  *out << entry.Kind.toStdString() << " 0x" << std::hex << entry.Permissions << std::dec << " "
       << entry.Bytes.size() << " bytes";
}
