#include "thumbs/core/folder_walk.h"

#include "platform/file_names.h"
#include "thumbs/core/ascii_text.h"
#include "thumbs/core/lumigrid_shell.h"
#include "thumbs/core/lumigrid_sort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Repeated "/" and "." components dropped; ".." kept (see BrowsedFolderEntry). No trailing "/"
// except for the root itself.
QString TidyPath(const QString& Path) {
  if (Path.isEmpty()) return Path;
  const bool absolute = Path.startsWith(u'/');
  QStringList kept;
  for (const QString& part : Path.split(u'/', Qt::SkipEmptyParts))
    if (part != QLatin1String(".")) kept.append(part);
  QString out = kept.join(u'/');
  if (absolute) out.prepend(u'/');
  return out.isEmpty() ? QStringLiteral(".") : out;
}

// A folder's identity on the machine: the same folder reached by any path has the same one.
using FolderId = std::pair<quint64, quint64>;  // device, inode

bool IdentifyFolder(const QString& Path, FolderId& Id) {
  struct stat st {};
  if (::stat(QFile::encodeName(Path).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  Id = {quint64(st.st_dev), quint64(st.st_ino)};
  return true;
}

// The folders directly in Folder (hidden ones and links to folders included), in name order
// ignoring ASCII case (exact order between names equal that way), so a browse lists the same
// tree the same way on every file system.
// Folders whose names are not valid text are left out (their text would name another folder,
// or none) and counted in SkippedNames unless Counted has counted this folder's already.
QStringList SubfolderNames(const QString& Folder, int& SkippedNames, CountedFolders* Counted) {
  tw::fs::FolderNameList listing =
      tw::fs::ListFolderNames(AddTrailingBackslash(Folder), tw::fs::FolderEntries::Folders);
  if (!listing.skipped.isEmpty() && (!Counted || Counted->CountNow(Folder)))
    SkippedNames += int(listing.skipped.size());
  QStringList& names = listing.names;
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int c = CompareTextAscii(a, b);
    return c != 0 ? c < 0 : a < b;
  });
  return names;
}

}  // namespace

bool CountedFolders::CountNow(const QString& Folder) {
  FolderId id;
  if (!IdentifyFolder(Folder, id)) return true;
  if (ids_.contains(id)) return false;
  ids_.insert(id);
  return true;
}

QString AbsoluteFolderPath(const QString& Folder) {
  if (Folder.isEmpty()) return Folder;
  return TidyPath(QFileInfo(Folder).absoluteFilePath());
}

QString BrowsedFolderEntry(const QString& Folder) {
  if (Folder.isEmpty()) return Folder;
  return AddTrailingBackslash(TidyPath(Folder));
}

bool AddBrowsedFolder(QStringList& BrowsedFolders, const QString& Folder) {
  const QString entry = BrowsedFolderEntry(Folder);
  if (entry.isEmpty() || BrowsedFolders.contains(entry)) return false;
  BrowsedFolders.append(entry);
  return true;
}

qsizetype IndexOfBrowsedFolder(const QStringList& BrowsedFolders, const QString& Folder) {
  const QString entry = BrowsedFolderEntry(Folder);
  if (entry.isEmpty()) return -1;
  const qsizetype exact = BrowsedFolders.indexOf(entry);
  if (exact >= 0) return exact;
  for (qsizetype i = 0; i < BrowsedFolders.size(); ++i)
    if (tw::AsciiEqualsNoCase(BrowsedFolders.at(i), entry)) return i;
  return -1;
}

QStringList CollectFolderTree(const QString& Folder, QStringList& BrowsedFolders,
                              int* SkippedNames, CountedFolders* Counted) {
  int skipped = 0;
  QStringList tree;
  if (Folder.isEmpty()) return tree;
  const QString root = TidyPath(Folder);

  // Depth first with an explicit stack (a deep tree must not exhaust the call stack): a folder
  // is listed when it is taken off the stack, and its subfolders go on in reverse name order
  // so that they come off in name order, each with its whole subtree before the next.
  QSet<FolderId> walked;
  FolderId rootId;
  std::vector<QString> pending;
  if (IdentifyFolder(root, rootId)) {
    walked.insert(rootId);
    const QStringList names = SubfolderNames(root, skipped, Counted);
    for (auto it = names.crbegin(); it != names.crend(); ++it)
      pending.push_back(AddTrailingBackslash(root) + *it);
  }
  while (!pending.empty()) {
    const QString folder = std::move(pending.back());
    pending.pop_back();
    FolderId id;
    if (!IdentifyFolder(folder, id) || walked.contains(id)) continue;
    walked.insert(id);
    tree.append(folder);
    AddBrowsedFolder(BrowsedFolders, folder);
    const QStringList names = SubfolderNames(folder, skipped, Counted);
    for (auto it = names.crbegin(); it != names.crend(); ++it)
      pending.push_back(folder + u'/' + *it);
  }
  tree.append(Folder);
  AddBrowsedFolder(BrowsedFolders, Folder);
  if (SkippedNames) *SkippedNames += skipped;
  return tree;
}

QStringList BuildBrowseFileList(const QStringList& List, int* SkippedNames, CountedFolders* Counted) {
  int skipped = 0;
  QStringList work;
  QSet<QString> taken;
  // Regular files only: opening a FIFO named like a picture would block the loader, and a
  // folder named like a picture is no picture.
  const auto takeRegularFile = [&](const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (taken.contains(path)) return;
    taken.insert(path);
    work.append(path);
  };
  for (const QString& given : List) {
    if (given.isEmpty()) continue;
    if (!tw::fs::PathRoundTrips(given)) {
      ++skipped;  // its text could name another file: never taken
      continue;
    }
    const QFileInfo info(given);
    // Absolute and tidy, so that the items' names compare exactly with later listings.
    const QString path = TidyPath(info.absoluteFilePath());
    if (info.isDir()) {
      QStringList pictures;
      int skippedHere = 0;
      ListPictureFiles(pictures, path, &skippedHere);
      if (skippedHere > 0 && (!Counted || Counted->CountNow(path))) skipped += skippedHere;
      for (const QString& picture : pictures) takeRegularFile(picture);
    } else {
      takeRegularFile(path);
    }
  }
  if (SkippedNames) *SkippedNames += skipped;
  return work;
}

QStringList FoldersOfFileList(const QStringList& List) {
  QStringList folders;
  for (const QString& path : List) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) continue;
    AddBrowsedFolder(folders, path.left(slash + 1));
  }
  return folders;
}

QString BrowseFolderOfArgument(const QString& Argument, bool* NotText) {
  if (NotText) *NotText = false;
  if (Argument.isEmpty()) return {};
  if (!tw::fs::PathRoundTrips(Argument)) {
    if (NotText) *NotText = true;
    return {};
  }
  const QFileInfo info(Argument);
  if (info.isDir()) return TidyPath(info.absoluteFilePath());
  if (info.exists()) return TidyPath(info.absolutePath());  // exists() follows links
  return {};
}
