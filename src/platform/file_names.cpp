#include "platform/file_names.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace tw::fs {

namespace {

// An open folder stream that closes itself.
class FolderStream {
 public:
  explicit FolderStream(const QString& folder)
      : dir_(::opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder)
                           .constData())) {}
  ~FolderStream() {
    if (dir_) ::closedir(dir_);
  }
  FolderStream(const FolderStream&) = delete;
  FolderStream& operator=(const FolderStream&) = delete;

  bool isOpen() const { return dir_ != nullptr; }
  int fd() const { return ::dirfd(dir_); }
  // The next entry other than "." and "..", or nullptr at the end.
  const dirent* next() {
    while (const dirent* e = ::readdir(dir_)) {
      const char* n = e->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      return e;
    }
    return nullptr;
  }

 private:
  DIR* dir_;
};

// Whether a folder holds a name that is not valid text but decodes to `text`.
bool FolderHoldsLookalike(const QString& folder, const QString& text) {
  FolderStream dir(folder);
  if (!dir.isOpen()) return false;
  while (const dirent* e = dir.next()) {
    const QByteArray bytes(e->d_name);
    if (!NameRoundTrips(bytes) && QFile::decodeName(bytes) == text) return true;
  }
  return false;
}

}  // namespace

bool NameRoundTrips(const QByteArray& bytes) {
  return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

bool PathRoundTrips(const QString& path) {
  if (path.isEmpty()) return true;
  // Text that cannot be encoded faithfully (a lone surrogate) would name some other file.
  if (QFile::decodeName(QFile::encodeName(path)) != path) return false;
  if (!path.contains(QChar::ReplacementCharacter)) return true;
  // The text may have been decoded from a name with bad bytes: it is ambiguous when a folder
  // along the path holds such a name beside (or instead of) the one the text encodes to.
  QString folder = path.startsWith(u'/') ? QStringLiteral("/") : QString();
  for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
    if (part.contains(QChar::ReplacementCharacter) && FolderHoldsLookalike(folder, part))
      return false;
    folder += part + u'/';
  }
  return true;
}

FolderNameList ListFolderNames(const QString& folder, FolderEntries which) {
  FolderNameList list;
  FolderStream dir(folder);
  if (!dir.isOpen()) return list;
  list.readable = true;
  while (const dirent* e = dir.next()) {
    const QByteArray bytes(e->d_name);
    if (NameRoundTrips(bytes)) {
      if (which == FolderEntries::All || e->d_type == DT_DIR || e->d_type == DT_LNK ||
          e->d_type == DT_UNKNOWN)
        list.names.append(QFile::decodeName(bytes));
      continue;
    }
    // Only what would have been listed counts as skipped: files, or folders for a walk.
    struct stat st {};
    if (::fstatat(dir.fd(), e->d_name, &st, 0) != 0) continue;
    const bool counts = which == FolderEntries::All ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode);
    if (counts) list.skipped.append(QFile::decodeName(bytes));
  }
  return list;
}

QString SkippedNamesMessage(int files, int folders) {
  const QString fileText = files == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(files);
  const QString folderText =
      folders == 1 ? QStringLiteral("1 folder") : QStringLiteral("%1 folders").arg(folders);
  const bool one = files + folders == 1;
  const QString because = one ? QStringLiteral(" was skipped because its name is not valid text")
                              : QStringLiteral(" were skipped because their names are not valid text");
  if (folders <= 0) return fileText + because;
  const QString inThem = folders == 1 ? QStringLiteral("; the pictures in it are not listed")
                                      : QStringLiteral("; the pictures in them are not listed");
  if (files <= 0) return folderText + because + inThem;
  return fileText + QStringLiteral(" and ") + folderText + because +
         (folders == 1 ? QStringLiteral("; the pictures in that folder are not listed")
                       : QStringLiteral("; the pictures in those folders are not listed"));
}

}  // namespace tw::fs
