#include "thumbs/core/loader_file_entry.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <algorithm>

#include "platform/file_names.h"
#include "thumbs/core/lumigrid_shell.h"

QString EntryExtension(const QString& Name) {
  const qsizetype slash = Name.lastIndexOf(u'/');
  const qsizetype dot = Name.lastIndexOf(u'.');
  return dot <= slash ? QString() : Name.mid(dot);
}

std::optional<TLoaderFileEntry> StatFileEntry(const QString& FullName) {
  struct stat st {};
  if (FullName.isEmpty() || ::stat(QFile::encodeName(FullName).constData(), &st) != 0) {
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  TLoaderFileEntry e;
  const qsizetype slash = FullName.lastIndexOf(u'/');
  e.Name = FullName.mid(slash + 1);
  e.Folder = FullName.left(slash + 1);
  e.FullName = FullName;
  e.FileSize = static_cast<qint64>(st.st_size);
  e.FileDate = tw::FileDate(FullName);
  return e;
}

std::vector<TLoaderFileEntry> ListFolderFiles(const QString& Folder, QStringList* SkippedNames) {
  std::vector<TLoaderFileEntry> entries;
  if (Folder.isEmpty()) return entries;
  const QString dir = AddTrailingBackslash(Folder);
  // Read as bytes: a name that is not valid text is not listed (its text would name another
  // file, or none) but handed back for the caller to report.
  tw::fs::FolderNameList listing = tw::fs::ListFolderNames(dir);
  QStringList& names = listing.names;
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  entries.reserve(names.size());
  for (const QString& name : names) {
    if (auto e = StatFileEntry(dir + name)) entries.push_back(std::move(*e));
  }
  if (SkippedNames) *SkippedNames += listing.skipped;
  return entries;
}

bool PathExists(const QString& Path) {
  struct stat st {};
  return !Path.isEmpty() && ::stat(QFile::encodeName(Path).constData(), &st) == 0;
}
