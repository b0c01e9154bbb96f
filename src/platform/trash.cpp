// tw::fs::MoveToTrash: the freedesktop trash (Trash specification 1.0), written here rather than
// left to QFile::moveToTrash. Qt 6.4's call moves a file in after an empty .trashinfo on a full
// disk and reports success, loops for ever on an info folder it may not write, writes `Path`
// without percent-encoding (a restore of "100%41.jpg" gives "100A.jpg"; a newline breaks the
// file) and uses a $topdir/.Trash-$uid that is a symbolic link or another user's open folder.
//
// The order of the steps is what keeps a trashed file restorable:
//   1. the trash of the file's own file system is chosen: the home trash ($XDG_DATA_HOME/Trash)
//      when the file lies on the device of $XDG_DATA_HOME, otherwise $topdir/.Trash/$uid (when
//      $topdir/.Trash is a real sticky folder) or $topdir/.Trash-$uid. A file is never copied to
//      another file system's trash: a trash that cannot take it leaves it where it is;
//   2. every trash folder is opened without following a link and checked: the user's own, on
//      the file's device, and, for a top-directory trash, the user's alone (0700);
//   3. the info file reserves the name (O_EXCL) and is written whole and synced;
//   4. only then is the file renamed into files/ without replacing; when that fails, the info
//      file goes again.
// Every loop here is bounded: the walk to $topdir by the path's length, the names by a count.
#include "platform/file_names.h"
#include "platform/file_system.h"
#include "platform/file_system_detail.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::fs {

namespace {

using namespace detail;

// How many names ("a.jpg", "a.2.jpg", ... "a.10000.jpg") the trash tries before it gives up.
constexpr int kMaxNamesInTrash = 10000;
constexpr QLatin1StringView kInfoSuffix(".trashinfo");

// Why the trash cannot take a file: the errno that stands for it and a clause for the user.
struct Refusal {
  int error = 0;
  QString why;
  explicit operator bool() const { return error != 0; }
};

Refusal Refuse(int error, const QString& why) { return Refusal{error, why}; }

QString Shown(const QByteArray& path) { return Quoted(QFile::decodeName(path)); }

QByteArray Join(const QByteArray& folder, const QByteArray& name) {
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// A trash folder that is there to be used: its descriptor and its path.
struct OpenFolder {
  UniqueFd fd;
  QByteArray path;
};

// Opens the trash folder `name` below `parent` (the open folder at `parentPath`), making it
// (0700) when it is missing, and refuses one the trash must not use: a symbolic link (never
// followed, so it cannot lead the file elsewhere), anything but a folder, another user's
// folder, one on another device than the file (a rename cannot reach it, and the trash never
// copies) and, when `privateToUser`, one that others may enter (mode other than 0700).
Refusal OpenTrashFolder(int parent, const QByteArray& parentPath, const QByteArray& name,
                        dev_t device, bool privateToUser, OpenFolder& folder) {
  folder.path = Join(parentPath, name);
  const QString shown = Shown(folder.path);
  bool made = false;
  // Two turns at most: open, and once more after making the folder.
  for (int turn = 0; turn < 2 && !folder.fd.ok(); ++turn) {
    folder.fd = UniqueFd(::openat(parent, name.constData(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.fd.ok()) break;
    const int error = errno;
    struct stat st;
    const bool exists = ::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(st.st_mode))
      return Refuse(ELOOP, QStringLiteral("the trash folder %1 is a symbolic link, and a trash "
                                          "folder is never taken through a link")
                               .arg(shown));
    if (exists && !S_ISDIR(st.st_mode))
      return Refuse(ENOTDIR, QStringLiteral("the trash folder %1 is not a folder").arg(shown));
    if (error != ENOENT || made)
      return Refuse(error, QStringLiteral("the trash folder %1 cannot be opened: %2")
                               .arg(shown, qt_error_string(error)));
    if (::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST) {
      const int refused = errno;
      return Refuse(refused, QStringLiteral("the trash folder %1 cannot be made: %2")
                                 .arg(shown, qt_error_string(refused)));
    }
    made = true;
  }
  if (!folder.fd.ok())
    return Refuse(ENOENT, QStringLiteral("the trash folder %1 cannot be opened").arg(shown));
  struct stat st;
  if (::fstat(folder.fd.get(), &st) != 0) {
    const int refused = errno;
    return Refuse(refused, QStringLiteral("the trash folder %1 cannot be read: %2")
                               .arg(shown, qt_error_string(refused)));
  }
  if (st.st_uid != ::getuid())
    return Refuse(EPERM, QStringLiteral("the trash folder %1 belongs to another user (uid %2)")
                             .arg(shown)
                             .arg(st.st_uid));
  if (st.st_dev != device)
    return Refuse(EXDEV, QStringLiteral("the trash folder %1 lies on another file system than "
                                        "the file, and the trash never copies a file")
                             .arg(shown));
  // A folder just made has the umask's mode; the user's own new trash is private to them.
  if (made && privateToUser && (st.st_mode & 07777) != 0700 &&
      ::fchmod(folder.fd.get(), 0700) == 0)
    st.st_mode = (st.st_mode & ~07777) | 0700;
  if (privateToUser && (st.st_mode & 07777) != 0700)
    return Refuse(EPERM, QStringLiteral("the trash folder %1 is open to other users (mode %2; "
                                        "a trash folder on a shared disk must be 0700)")
                             .arg(shown)
                             .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
  return {};
}

// The trash chosen for one file: where the file goes and where its info file is written.
struct Trash {
  OpenFolder files;
  OpenFolder info;
  // The folder `Path` is relative to: empty for the home trash, whose `Path` is absolute.
  QByteArray topdir;
};

// Opens `files` and `info` in the trash folder `base`. Their mode is not held to 0700: `base`
// already keeps others out (a top-directory trash) or lies in the user's own home.
Refusal OpenTrashContents(const OpenFolder& base, dev_t device, Trash& trash) {
  if (Refusal refused = OpenTrashFolder(base.fd.get(), base.path, "files", device, false,
                                        trash.files))
    return refused;
  return OpenTrashFolder(base.fd.get(), base.path, "info", device, false, trash.info);
}

// The mount point of the file system `device` above `folder` (a real path, no links): the
// highest folder on the way up that still lies on `device`. Each turn drops a name, so the
// walk ends.
QByteArray TopDirOf(const QByteArray& folder, dev_t device) {
  QByteArray top = folder;
  while (top.size() > 1) {
    const qsizetype slash = top.lastIndexOf('/');
    const QByteArray parent = slash <= 0 ? QByteArray("/") : top.left(slash);
    struct stat st;
    if (::stat(parent.constData(), &st) != 0 || st.st_dev != device) break;
    top = parent;
  }
  return top;
}

// The home trash, for a file on the device of $XDG_DATA_HOME. Sets `used` when it is that
// trash's file system; a refusal then ends the move (never a copy elsewhere).
Refusal HomeTrash(dev_t device, bool& used, Trash& trash) {
  used = false;
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty() || !QDir().mkpath(data))
    return Refuse(ENOENT, QStringLiteral("there is no data folder for a trash"));
  OpenFolder home;
  home.path = Native(data);
  home.fd = UniqueFd(::open(home.path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st;
  if (!home.fd.ok() || ::fstat(home.fd.get(), &st) != 0) {
    const int refused = errno;
    return Refuse(refused, QStringLiteral("the data folder %1 cannot be opened: %2")
                               .arg(Quoted(data), qt_error_string(refused)));
  }
  if (st.st_dev != device) return {};
  used = true;
  OpenFolder base;
  if (Refusal refused = OpenTrashFolder(home.fd.get(), home.path, "Trash", device, false, base))
    return refused;
  return OpenTrashContents(base, device, trash);
}

// The trash of a file on another file system than the home: $topdir/.Trash/$uid when
// $topdir/.Trash is a real folder with the sticky bit (one an administrator made for every
// user), otherwise $topdir/.Trash-$uid.
Refusal TopDirTrash(const QByteArray& folder, dev_t device, Trash& trash) {
  trash.topdir = TopDirOf(folder, device);
  OpenFolder top;
  top.path = trash.topdir;
  top.fd = UniqueFd(::open(top.path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!top.fd.ok()) {
    const int refused = errno;
    return Refuse(refused, QStringLiteral("the top folder %1 of the file's disk cannot be "
                                          "opened: %2")
                               .arg(Shown(top.path), qt_error_string(refused)));
  }
  const QByteArray uid = QByteArray::number(qulonglong(::getuid()));
  struct stat shared;
  if (::fstatat(top.fd.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
    OpenFolder sharedTrash;
    sharedTrash.path = Join(top.path, ".Trash");
    sharedTrash.fd = UniqueFd(::openat(top.fd.get(), ".Trash",
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (sharedTrash.fd.ok()) {
      OpenFolder base;
      if (Refusal refused =
              OpenTrashFolder(sharedTrash.fd.get(), sharedTrash.path, uid, device, true, base))
        return refused;
      return OpenTrashContents(base, device, trash);
    }
  }
  OpenFolder base;
  if (Refusal refused =
          OpenTrashFolder(top.fd.get(), top.path, ".Trash-" + uid, device, true, base))
    return refused;
  return OpenTrashContents(base, device, trash);
}

// `Path` of the info file: percent-encoded as in URLs. Letters, digits, "-", "_", ".", "~" and
// the "/" between names stay; every other byte becomes %XX ("%" %25, a newline %0A), so any
// name reads back exactly and no name can break the file's lines.
QByteArray PercentEncoded(const QByteArray& path) {
  static const char kHex[] = "0123456789ABCDEF";
  QByteArray out;
  out.reserve(path.size() * 3);
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                      (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' ||
                      byte == '.' || byte == '~' || byte == '/';
    if (kept) {
      out.append(c);
    } else {
      out.append('%');
      out.append(kHex[byte >> 4]);
      out.append(kHex[byte & 0xF]);
    }
  }
  return out;
}

// The deletion date as the trash keeps it: local time, YYYY-MM-DDThh:mm:ss.
QByteArray DeletionDateNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return QByteArray(text);
}

// The name a file takes in the trash at `attempt` (1, 2, ...): its own, then "stem.2.ext",
// "stem.3.ext", ... The stem is shortened where the info file's name would exceed the
// longest name the file system takes (the file's path in the info file keeps its real name).
QString NameInTrash(const QString& name, int attempt) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  QString stem = dot > 0 ? name.left(dot) : name;
  const QString extension = dot > 0 ? name.mid(dot) : QString();
  const QString number = attempt > 1 ? QStringLiteral(".%1").arg(attempt) : QString();
  auto candidate = [&] { return stem + number + extension; };
  // Each turn drops one character: ends.
  while (!stem.isEmpty() && Native(candidate() + kInfoSuffix).size() > NAME_MAX) {
    stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
  }
  return candidate();
}

// Creates the info file `infoName` (failing when it exists: that reserves the name against
// every other program that trashes a file) and writes it whole and synced, the info folder
// synced too. Returns 0, EEXIST (the name is taken) or why it could not be written; a file
// that could not be written whole is removed again.
int WriteInfoFile(int infoFolder, const QByteArray& infoName, const QByteArray& text) {
  UniqueFd file(::openat(infoFolder, infoName.constData(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.ok()) return errno;
  int error = WriteAll(file.get(), text.constData(), size_t(text.size()));
  if (error == 0 && ::fsync(file.get()) != 0) error = errno;
  if (const int closeError = file.Close(); error == 0) error = closeError;
  if (error == 0 && ::fsync(infoFolder) != 0 && errno != EINVAL) error = errno;
  if (error != 0) ::unlinkat(infoFolder, infoName.constData(), 0);
  return error;
}

// Puts the file into the chosen trash: its info file first, then the file under the same name.
Result PlaceInTrash(const QString& path, const QByteArray& original, const Trash& trash,
                    const QString& what, QString* pathInTrash) {
  const QByteArray pathValue =
      trash.topdir.isEmpty()
          ? original
          : original.mid(trash.topdir.size() + (trash.topdir.endsWith('/') ? 0 : 1));
  const QByteArray text = "[Trash Info]\nPath=" + PercentEncoded(pathValue) +
                          "\nDeletionDate=" + DeletionDateNow() + "\n";
  const QString name = QFile::decodeName(original.mid(original.lastIndexOf('/') + 1));
  const QString infoFolder = QFile::decodeName(trash.info.path);
  for (int attempt = 1; attempt <= kMaxNamesInTrash; ++attempt) {
    const QString trashName = NameInTrash(name, attempt);
    const QByteArray infoName = Native(trashName + kInfoSuffix);
    // A name files/ holds already (a file whose record is gone) is passed over before a record
    // is written and synced for it; the rename below still refuses one taken meanwhile.
    struct stat taken;
    if (::fstatat(trash.files.fd.get(), Native(trashName).constData(), &taken,
                  AT_SYMLINK_NOFOLLOW) == 0)
      continue;
    const int error = WriteInfoFile(trash.info.fd.get(), infoName, text);
    if (error == EEXIST) continue;
    if (error != 0)
      return Result::Failure(
          error, what + QStringLiteral(": its record cannot be written in the trash folder %1: "
                                       "%2; the file stays where it is")
                            .arg(Quoted(infoFolder), qt_error_string(error)));
    const QString target = JoinPath(QFile::decodeName(trash.files.path), trashName);
    const Result moved = RenameNoReplace(path, target);
    if (moved) {
      // The file is in the trash whatever these say; they only make its new name durable.
      ::fsync(trash.files.fd.get());
      SyncFolder(FolderOf(path));
      if (pathInTrash) *pathInTrash = target;
      return Result::Success();
    }
    // The file stays; its record must not stand for a file that is not there.
    const bool recordRemoved = ::unlinkat(trash.info.fd.get(), infoName.constData(), 0) == 0;
    if (!recordRemoved)
      return Result::Failure(moved.error,
                             what + QStringLiteral(": %1; the file stays where it is, but its "
                                                   "record %2 could not be removed")
                                        .arg(qt_error_string(moved.error),
                                             Quoted(JoinPath(infoFolder, trashName + kInfoSuffix))));
    if (moved.error != EEXIST) return Fail(moved.error, what);
  }
  return Result::Failure(EEXIST, what + QStringLiteral(": the trash already holds %1 files of "
                                                       "this name")
                                            .arg(kMaxNamesInTrash));
}

}  // namespace

Result MoveToTrash(const QString& path, QString* pathInTrash) {
  const QString what = QStringLiteral("Cannot move %1 to the trash").arg(Quoted(path));
  if (!PathRoundTrips(path)) return Fail(EILSEQ, what);  // could stand for another file
  struct stat st;
  if (::lstat(Native(path).constData(), &st) != 0) return Fail(errno, what);
  if (const int injected = Injected(Operation::Trash, path)) return Fail(injected, what);

  // The folder's real path: `Path` must name the file however it was reached, and a
  // top-directory trash's `Path` is relative to the mount point found by walking up from it.
  char* real = ::realpath(Native(FolderOf(path)).constData(), nullptr);
  if (!real) return Fail(errno, what);
  const QByteArray folder(real);
  ::free(real);
  const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
    return Fail(EINVAL, what);  // names no file of its folder
  const QByteArray original = Join(folder, Native(name));

  Trash trash;
  bool home = false;
  Refusal refused = HomeTrash(st.st_dev, home, trash);
  if (!refused && !home) refused = TopDirTrash(folder, st.st_dev, trash);
  if (refused) return Result::Failure(refused.error, what + QStringLiteral(": ") + refused.why);
  return PlaceInTrash(path, original, trash, what, pathInTrash);
}

}  // namespace tw::fs
