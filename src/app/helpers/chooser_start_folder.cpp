/*
 * Picks where a chooser opens by testing candidate folders in order against one rule (absolute,
 * non-empty, an existing folder). It falls back to Pictures, then home. The save-file variant
 * reuses that fallback for a file's name part.
 */
#include "app/helpers/chooser_start_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

bool IsExistingAbsoluteFolder(const QString& Path) {
  return !Path.isEmpty() && QDir::isAbsolutePath(Path) && QFileInfo(Path).isDir();
}

}  // namespace

QString TW_ChooserStartFolder(const QStringList& Candidates) {
  for (const QString& candidate : Candidates)
    if (IsExistingAbsoluteFolder(candidate)) return candidate;
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (IsExistingAbsoluteFolder(pictures)) return pictures;
  return QDir::homePath();
}

QString TW_ChooserStartFile(const QString& FileName) {
  const QFileInfo file(FileName);
  // "/data/x/a.jpg" with /data/x present is kept; "a.jpg", or a path in a missing folder, becomes
  // a.jpg in the start folder.
  if (file.isAbsolute() && IsExistingAbsoluteFolder(file.absolutePath())) return FileName;
  return QDir(TW_ChooserStartFolder()).filePath(file.fileName());
}
