#include "platform/file_system.h"
#include "platform/file_system_detail.h"
#include "platform/temp_files.h"
#include "platform/file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <cstring>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace tw::fs {

namespace detail {

// ---- fault seam ----------------------------------------------------------------------------

std::atomic<const FaultHook*> g_hook{nullptr};

int Injected(Operation operation, const QString& path) {
  const FaultHook* hook = g_hook.load(std::memory_order_acquire);
  return hook ? (*hook)(operation, path) : 0;
}

// ---- small helpers -------------------------------------------------------------------------

constexpr size_t kChunk = 1 << 20;  // bytes per copy step: progress, abort and fault granularity

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

QString FolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return QStringLiteral(".");
  if (slash == 0) return QStringLiteral("/");
  return path.left(slash);
}

QString JoinPath(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The hidden name a user's file passes through during a case-only rename. Unlike a temporary's
// name (temp_files.h) it never counts as garbage: the file under it may be the user's only copy.
QString CaseRenameNameIn(const QString& folder) {
  const quint64 token = QRandomGenerator::system()->generate64();
  return JoinPath(folder,
                  QStringLiteral(".tarnwick-rename-%1").arg(token, 16, 16, QLatin1Char('0')));
}

Result Fail(int error, const QString& what) {
  return Result::Failure(error, what + QStringLiteral(": ") + qt_error_string(error));
}

QString Quoted(const QString& path) { return QLatin1Char('"') + path + QLatin1Char('"'); }

// Syncs a folder so that a name just placed in it survives a crash. File systems that cannot
// sync a folder (EINVAL) and folders we may write but not open count as synced.
int SyncFolder(const QString& folder) {
  if (const int injected = Injected(Operation::FsyncFolder, folder)) return injected;
  const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? 0 : errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error == EINVAL ? 0 : error;
}

// Removes a temporary file on every path out of a scope unless it was handed on.
class TempGuard {
 public:
  explicit TempGuard(QString path) : path_(std::move(path)) {}
  ~TempGuard() { RemoveTemp(path_); }
  void Release() { path_.clear(); }
  TempGuard(const TempGuard&) = delete;
  TempGuard& operator=(const TempGuard&) = delete;

 private:
  QString path_;
};

int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {  // every turn writes at least one byte or returns
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return ENOSPC;
    data += written;
    size -= size_t(written);
  }
  return 0;
}

// ---- renaming ------------------------------------------------------------------------------

bool IsUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// Renames without replacing; returns 0 or the errno. `hookPath` names the step for the fault
// seam. Where the file system has no RENAME_NOREPLACE, a hard link (which fails atomically on
// an existing name) plus unlink does the same; where it has no hard links either (some FUSE
// drivers, and folders anywhere), an existence check right before a plain rename is the best
// the kernel offers.
int RenameNoReplaceRaw(const QString& from, const QString& to, const QString& hookPath) {
  const QByteArray source = Native(from);
  const QByteArray target = Native(to);
  int error = Injected(Operation::Renameat2, hookPath);
  if (error == 0) {
    if (::syscall(SYS_renameat2, AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                  RENAME_NOREPLACE) == 0)
      return 0;
    error = errno;
  }
  if (!IsUnsupported(error)) return error;

  error = Injected(Operation::Link, hookPath);
  if (error == 0) {
    if (::link(source.constData(), target.constData()) == 0) {
      if (::unlink(source.constData()) == 0) return 0;
      const int unlinkError = errno;
      ::unlink(target.constData());  // the name we just added: back to one name
      return unlinkError;
    }
    error = errno;
  }
  if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS) return error;

  struct stat existing;
  if (::lstat(target.constData(), &existing) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

// `from` and `to` are two spellings of one file (a case-insensitive mount): the rename goes
// through a temporary name, each step without replacing, and steps back on failure.
Result RenameCaseOnly(const QString& from, const QString& to) {
  const QString what = QStringLiteral("Cannot rename %1 to %2").arg(Quoted(from), Quoted(to));
  QString temp;
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    temp = CaseRenameNameIn(FolderOf(from));
    error = RenameNoReplaceRaw(from, temp, temp);
  }
  if (error != 0) return Fail(error, what);
  error = RenameNoReplaceRaw(temp, to, to);
  if (error == 0) return Result::Success();
  if (RenameNoReplaceRaw(temp, from, from) != 0)
    return Fail(error, what + QStringLiteral(" (the file is kept as %1)").arg(Quoted(temp)));
  return Fail(error, what);
}

// ---- copying -------------------------------------------------------------------------------

enum class CopyMethod { CopyFileRange, SendFile, ReadWrite };

bool CopyFileRangeUnsupported(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
         error == EBADF || error == ETXTBSY || error == EPERM;
}

// Copies up to `length` bytes at the current offsets; returns the count (0 at the end of the
// source) or -errno. Falls back from in-kernel copying to plain reads and writes where the
// kernel or the file systems refuse it; the file offsets stay consistent across methods.
ssize_t CopyChunk(int in, int out, size_t length, CopyMethod& method, std::vector<char>& buffer) {
  for (;;) {
    ssize_t n = -1;
    switch (method) {
      case CopyMethod::CopyFileRange:
        n = ::copy_file_range(in, nullptr, out, nullptr, length, 0);
        if (n < 0 && CopyFileRangeUnsupported(errno)) {
          method = CopyMethod::SendFile;
          continue;
        }
        break;
      case CopyMethod::SendFile:
        n = ::sendfile(out, in, nullptr, length);
        if (n < 0 && IsUnsupported(errno)) {
          method = CopyMethod::ReadWrite;
          continue;
        }
        break;
      case CopyMethod::ReadWrite: {
        buffer.resize(kChunk);
        n = ::read(in, buffer.data(), std::min(length, buffer.size()));
        if (n > 0) {
          if (const int error = WriteAll(out, buffer.data(), size_t(n))) return -error;
        }
        break;
      }
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -errno : n;
  }
}

// Copies the whole source into `out`; returns 0 or the errno. The result must be exactly
// `total` bytes: a source that changed size while being read gives kSourceChanged.
int CopyData(int in, int out, qint64 total, const QString& target, const CopyOptions& options) {
  CopyMethod method = CopyMethod::CopyFileRange;
  std::vector<char> buffer;
  qint64 copied = 0;
  for (;;) {
    if (options.abort && options.abort->load(std::memory_order_relaxed)) return ECANCELED;
    if (const int injected = Injected(Operation::Write, target)) return injected;
    ssize_t n = CopyChunk(in, out, kChunk, method, buffer);
    if (n == 0 && copied < total && method != CopyMethod::ReadWrite) {
      // Some file systems report an early end to in-kernel copies: make sure with read().
      method = CopyMethod::ReadWrite;
      n = CopyChunk(in, out, kChunk, method, buffer);
    }
    if (n < 0) return int(-n);
    if (n == 0) break;
    copied += n;
    if (options.progress) options.progress(copied, total);
  }
  return copied == total ? 0 : kSourceChanged;
}

// ---- extended attributes -------------------------------------------------------------------

// The kernel's own caps on one file's list of attribute names and on one value (XATTR_LIST_MAX,
// XATTR_SIZE_MAX): nothing larger can be read from or written to a file, so bigger buffers would
// only cost memory.
constexpr size_t kAttributeListMax = 64 * 1024;
constexpr size_t kAttributeValueMax = 64 * 1024;

// Gives `to` the `user.*` extended attributes of `from`: the desktop keeps tags, ratings and
// comments there (user.xdg.tags, user.xdg.comment, user.baloo.rating), so a new inode that takes a
// file's place must carry them or they vanish. Only the user namespace: security.* and trusted.*
// belong to the system (labels, capabilities) and system.* (ACLs) follows the mode we set.
// Best effort by design: the picture matters more than its tags, so a file system without
// attributes, a list or value that cannot be read (or changes while we read it) and an
// attribute the target refuses are skipped, never a failure of the copy or rewrite.
// `target` names the step for the fault seam.
void CopyUserAttributes(int from, int to, const QString& target) {
  if (Injected(Operation::CopyAttributes, target) != 0) return;
  std::vector<char> names(kAttributeListMax);
  const ssize_t listed = ::flistxattr(from, names.data(), names.size());
  if (listed <= 0) return;  // none, unsupported (ENOTSUP) or unreadable
  std::vector<char> value(kAttributeValueMax);
  const char* const end = names.data() + listed;
  for (const char* name = names.data(); name < end;) {
    const size_t length = ::strnlen(name, size_t(end - name));
    if (name + length == end) break;  // not terminated: the kernel always terminates; be safe
    if (std::strncmp(name, "user.", 5) == 0) {
      const ssize_t size = ::fgetxattr(from, name, value.data(), value.size());
      if (size >= 0) ::fsetxattr(to, name, value.data(), size_t(size), 0);
    }
    name += length + 1;
  }
}

FileIdentity IdentityOfStat(const struct stat& st) {
  FileIdentity identity;
  if (!S_ISREG(st.st_mode)) return identity;
  identity.device = quint64(st.st_dev);
  identity.inode = quint64(st.st_ino);
  identity.size = qint64(st.st_size);
  identity.modifiedSeconds = qint64(st.st_mtim.tv_sec);
  identity.modifiedNanoseconds = qint64(st.st_mtim.tv_nsec);
  return identity;
}

FileVersion VersionOfStat(const struct stat& st) {
  FileVersion version;
  version.identity = IdentityOfStat(st);
  version.changedSeconds = qint64(st.st_ctim.tv_sec);
  version.changedNanoseconds = qint64(st.st_ctim.tv_nsec);
  return version;
}

// Copies the regular file `from` into a new temporary in `folder`: written, given the source's
// permission bits (when `keepMode`) and times (when asked), synced and closed. Returns 0 or
// the errno; on failure no temporary is left. `target` names the steps for the fault seam.
// With `unsynced`, the sync is left to the caller (a batch syncs many files at once): the
// temporary is then handed over still open, its descriptor in *unsynced, and the caller owns
// both the descriptor and the file.
int CopyToNewTemp(const QString& from, const QString& folder, const QString& target,
                  const CopyOptions& options, bool keepMode, TempCopy& copy, int* unsynced) {
  if (const int injected = Injected(Operation::OpenSource, from)) return injected;
  // O_NONBLOCK: a FIFO or device in the way must not hang the job; it is refused below.
  // A source that must be one recorded file is never reached through a link.
  const int noFollow = options.sourceIdentity ? O_NOFOLLOW : 0;
  const UniqueFd source(
      ::open(Native(from).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow));
  if (source.get() < 0) return errno == ELOOP && noFollow ? ESTALE : errno;
  const int in = source.get();
  if (::fstat(in, &copy.source) != 0) return errno;
  if (options.sourceIdentity && !(IdentityOfStat(copy.source) == *options.sourceIdentity))
    return ESTALE;
  if (S_ISDIR(copy.source.st_mode)) return EISDIR;
  if (!S_ISREG(copy.source.st_mode)) return EINVAL;
  ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);

  if (const int injected = Injected(Operation::OpenTarget, target)) return injected;
  UniqueFd temp(CreateTempIn(folder, copy.path));
  if (temp.get() < 0) return -temp.get();
  const int out = temp.get();
  TempGuard guard(copy.path);

  auto steps = [&]() -> int {
    if (const int error = CopyData(in, out, copy.source.st_size, target, options)) return error;
    CopyUserAttributes(in, out, target);  // before the sync, so they are on disk with the data
    // A source written to while we read it (same size or not) gives a copy that mixes two
    // versions: no such copy is made.
    struct stat after;
    if (::fstat(in, &after) != 0) return errno;
    if (!SameContentIdentity(after, copy.source)) return kSourceChanged;
    if (keepMode) {
      int error = Injected(Operation::SetMode, target);
      // Permission bits only: a set-id bit is no part of a picture and no copy gets one.
      if (error == 0 && ::fchmod(out, copy.source.st_mode & 0777) != 0) error = errno;
      if (error) return error;
    }
    if (options.keepTimes) {
      const struct timespec times[2] = {copy.source.st_atim, copy.source.st_mtim};
      int error = Injected(Operation::SetTimes, target);
      if (error == 0 && ::futimens(out, times) != 0) error = errno;
      if (error) return error;
    }
    if (!unsynced) {
      int error = Injected(Operation::Fsync, target);
      if (error == 0 && ::fsync(out) != 0) error = errno;
      if (error) return error;
    }
    struct stat written;
    if (::fstat(out, &written) != 0) return errno;
    if (written.st_size != copy.source.st_size) return EIO;
    copy.device = written.st_dev;
    copy.inode = written.st_ino;
    return 0;
  };
  int error = steps();
  if (error == 0 && unsynced) {
    // Let the disk start on this file while the next ones are copied: the batch's sync then
    // waits for the tail only. A hint; the sync decides.
    ::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
    *unsynced = temp.Release();
    guard.Release();
    return 0;
  }
  error = temp.CloseAfter(error);
  if (error == 0) guard.Release();
  return error;
}

// A symbolic link is rewritten through: the file it points to gets the new content.
int ResolveLink(const QString& path, QString& resolved) {
  struct stat st;
  if (::lstat(Native(path).constData(), &st) != 0) return errno;
  if (!S_ISLNK(st.st_mode)) {
    resolved = path;
    return 0;
  }
  resolved = QFileInfo(path).canonicalFilePath();
  return resolved.isEmpty() ? ENOENT : 0;
}

}  // namespace detail

using namespace detail;

// ---- public functions ----------------------------------------------------------------------

void SetFaultHook(FaultHook hook) {
  const FaultHook* fresh = hook ? new FaultHook(std::move(hook)) : nullptr;
  delete g_hook.exchange(fresh, std::memory_order_acq_rel);
}

bool IsSameFile(const QString& a, const QString& b) {
  struct stat sa, sb;
  return ::lstat(Native(a).constData(), &sa) == 0 && ::lstat(Native(b).constData(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

Result RenameNoReplace(const QString& from, const QString& to) {
  const QString what = QStringLiteral("Cannot rename %1 to %2").arg(Quoted(from), Quoted(to));
  // A name that is not valid text could stand for another file: never act on it.
  if (!PathRoundTrips(from) || !PathRoundTrips(to)) return Fail(EILSEQ, what);
  if (const int injected = Injected(Operation::Rename, to)) return Fail(injected, what);
  if (from == to) {
    struct stat st;
    return ::lstat(Native(from).constData(), &st) == 0 ? Result::Success() : Fail(errno, what);
  }
  const int error = RenameNoReplaceRaw(from, to, to);
  if (error == 0) return Result::Success();
  // On a case-insensitive mount "a.jpg" -> "A.jpg" finds its own file in the way. Only when
  // both spellings really are one file may the rename go on; a different "A.jpg" stays.
  if (error == EEXIST && from.compare(to, Qt::CaseInsensitive) == 0 && IsSameFile(from, to))
    return RenameCaseOnly(from, to);
  return Fail(error, what);
}

namespace detail {
// True when `path` still names the file we made (device and inode as when it was written):
// only then may we take it back. Another process may have put its own file there meanwhile.
bool StillOurs(const QString& path, dev_t device, ino_t inode) {
  struct stat now;
  return ::lstat(Native(path).constData(), &now) == 0 && now.st_dev == device &&
         now.st_ino == inode;
}

// CopyNoReplace, telling the caller which file it placed (`copy.device`, `copy.inode`).
Result CopyAndPlace(const QString& from, const QString& to, const CopyOptions& options,
                    TempCopy& copy) {
  const QString what = QStringLiteral("Cannot copy %1 to %2").arg(Quoted(from), Quoted(to));
  // A name that is not valid text could stand for another file: never act on it.
  if (!PathRoundTrips(from) || !PathRoundTrips(to)) return Fail(EILSEQ, what);
  // Refuse an occupied name before copying gigabytes for nothing; the no-replace rename at the
  // end still decides, so a name taken meanwhile is not overwritten either.
  struct stat existing;
  if (::lstat(Native(to).constData(), &existing) == 0) return Fail(EEXIST, what);

  const QString folder = FolderOf(to);
  if (const int error = CopyToNewTemp(from, folder, to, options, true, copy))
    return Fail(error, what);
  TempGuard guard(copy.path);
  const Result placed = RenameNoReplace(copy.path, to);
  if (!placed) return Fail(placed.error, what);
  guard.Release();
  ReleaseTemp(copy.path);

  if (const int error = SyncFolder(folder)) {
    // A copy whose name may not survive a crash does not count: take it back (only if the
    // name still holds our file) so that a failed copy leaves nothing behind.
    if (StillOurs(to, copy.device, copy.inode)) ::unlink(Native(to).constData());
    return Fail(error, what);
  }
  return Result::Success();
}
}  // namespace detail

Result CopyNoReplace(const QString& from, const QString& to, const CopyOptions& options) {
  TempCopy copy;
  return CopyAndPlace(from, to, options, copy);
}

namespace detail {
// Our copy (the file `device`/`inode` we placed) must still be at `to` and whole before the
// source may go. A name that now holds another file (EEXIST) proves nothing about our copy.
// Returns 0 or why the copy is not trusted.
int CheckMovedCopy(const QString& to, const struct stat& copied, dev_t device, ino_t inode) {
  int error = Injected(Operation::SizeCheck, to);
  if (error != 0) return error;
  struct stat target;
  if (::lstat(Native(to).constData(), &target) != 0) return errno;
  if (target.st_dev != device || target.st_ino != inode) return EEXIST;
  return target.st_size == copied.st_size ? 0 : EIO;
}

// The source must still be the very file we copied, unchanged: an editor that saved over it,
// a tag writer that rewrote it in place (even to the same size, even putting the modification
// time back: the change time still moves) or a file renamed over it make the copy an old
// version, and removing the source would lose the new one. Returns 0 or why it is kept.
int CheckSourceUnchanged(const QString& from, const struct stat& copied) {
  if (const int injected = Injected(Operation::SourceCheck, from)) return injected;
  struct stat now;
  if (::stat(Native(from).constData(), &now) != 0)  // a link: the file it names was copied
    return errno;
  return SameContentIdentity(now, copied) ? 0 : kSourceChanged;
}

// The Failed result of a move whose copy is not trusted: the copy is taken back when the
// name still holds it; a file someone else put there stays and is named in the message.
MoveResult UntrustedCopyResult(int error, const QString& from, const QString& to, dev_t device,
                               ino_t inode) {
  QString what = QStringLiteral("Cannot move %1 to %2").arg(Quoted(from), Quoted(to));
  if (StillOurs(to, device, inode)) {
    ::unlink(Native(to).constData());  // our own copy, just made and not trusted
    what += QStringLiteral(" (the copy did not match)");
  } else {
    what += QStringLiteral(" (another file took the copy's place and was left as it is)");
  }
  return MoveResult{MoveOutcome::Failed, error, Fail(error, what).message};
}

// Removes the source of a move whose copy is final; 0 or the errno of the refusal.
int RemoveMovedSource(const QString& from) {
  int error = Injected(Operation::Unlink, from);
  if (error == 0 && ::unlink(Native(from).constData()) != 0) error = errno;
  return error;
}

MoveResult CopiedOnlyResult(int error, const QString& from, const QString& to) {
  const QString what =
      error == kSourceChanged
          ? QStringLiteral("Copied %1 to %2, but the original changed meanwhile and was kept")
          : QStringLiteral("Copied %1 to %2, but could not remove the original");
  return MoveResult{MoveOutcome::CopiedOnly, error,
                    Fail(error, what.arg(Quoted(from), Quoted(to))).message};
}

MoveResult FinishMove(const QString& from, const QString& to, const struct stat& copied,
                      dev_t device, ino_t inode) {
  if (const int error = CheckMovedCopy(to, copied, device, inode))
    return UntrustedCopyResult(error, from, to, device, inode);
  if (const int error = CheckSourceUnchanged(from, copied)) return CopiedOnlyResult(error, from, to);
  // Nothing can make the removal conditional on the file's identity; the check above runs
  // right before it, so only a change in the few microseconds between them could slip through.
  if (const int error = RemoveMovedSource(from)) return CopiedOnlyResult(error, from, to);
  return MoveResult{MoveOutcome::Moved, 0, {}};
}

bool SameContentIdentity(const struct stat& a, const struct stat& b) {
  return VersionOfStat(a) == VersionOfStat(b);
}
}  // namespace detail

MoveResult RenameToMove(const QString& from, const QString& to, bool& needsCopy) {
  needsCopy = false;
  if (!PathRoundTrips(from) || !PathRoundTrips(to)) {
    // A name that is not valid text could stand for another file: never act on it.
    const QString what = QStringLiteral("Cannot move %1 to %2").arg(Quoted(from), Quoted(to));
    return MoveResult{MoveOutcome::Failed, EILSEQ, Fail(EILSEQ, what).message};
  }
  int error = Injected(Operation::MoveRename, from);
  if (error == 0) {
    const Result renamed = RenameNoReplace(from, to);
    if (renamed) return MoveResult{MoveOutcome::Moved, 0, {}};
    error = renamed.error;
  }
  // The kernel renames only within one file system and only where the source's folder may
  // change. Other devices and read-only sources (a locked card) get a copy instead; any other
  // refusal (an occupied target above all) ends here.
  needsCopy = error == EXDEV || error == EROFS || error == EACCES || error == EPERM;
  const QString what = QStringLiteral("Cannot move %1 to %2").arg(Quoted(from), Quoted(to));
  return MoveResult{MoveOutcome::Failed, error, Fail(error, what).message};
}

FileIdentity IdentityOf(const QString& path) {
  struct stat st;
  if (!PathRoundTrips(path) || ::lstat(Native(path).constData(), &st) != 0) return {};
  return IdentityOfStat(st);
}

namespace {

// Why the file `path` (as `st` shows it) may not be rewritten, or an empty string. The rename
// that puts a new content in place asks only the folder, so the file's own permission is asked
// here: a mode without any write bit is its user's "do not change" (root, whom the kernel lets
// write anything, is refused it too), and another user's file is not this user's to replace.
QString WhyNotRewritable(const QString& path, const struct stat& st) {
  if ((st.st_mode & 0222) == 0) return QStringLiteral("the file is read-only");
  if (::faccessat(AT_FDCWD, Native(path).constData(), W_OK, AT_EACCESS) != 0) {
    if (errno == EROFS) return QStringLiteral("the file lies on a read-only file system");
    if (errno == EACCES || errno == EPERM)
      return QStringLiteral("you have no permission to write the file");
    return qt_error_string(errno);
  }
  return {};
}

}  // namespace

FileVersion VersionOf(const QString& path) {
  struct stat st;
  if (!PathRoundTrips(path) || ::stat(Native(path).constData(), &st) != 0) return {};
  return VersionOfStat(st);
}

namespace {

// The refusal of a move whose source is no longer the recorded file.
MoveResult NotTheRecordedFile(const QString& from, const QString& to, const QString& detail = {}) {
  struct stat st;
  const bool link = ::lstat(Native(from).constData(), &st) == 0 && S_ISLNK(st.st_mode);
  QString why = link ? QStringLiteral("%1 is now a symbolic link, not the file that was put there")
                     : QStringLiteral("%1 is no longer the file that was put there");
  why = QStringLiteral("Cannot move %1 to %2: ").arg(Quoted(from), Quoted(to)) +
        why.arg(Quoted(from)) + detail;
  return MoveResult{MoveOutcome::Failed, ESTALE, why};
}

}  // namespace

MoveResult MoveFileIfUnchanged(const QString& from, const QString& to,
                               const FileIdentity& expected) {
  const QString what = QStringLiteral("Cannot move %1 to %2").arg(Quoted(from), Quoted(to));
  if (!PathRoundTrips(from) || !PathRoundTrips(to))
    return MoveResult{MoveOutcome::Failed, EILSEQ, Fail(EILSEQ, what).message};
  struct stat now;
  if (::lstat(Native(from).constData(), &now) != 0)
    return MoveResult{MoveOutcome::Failed, errno, Fail(errno, what).message};
  if (!expected.isFile() || !(IdentityOfStat(now) == expected))
    return NotTheRecordedFile(from, to);
  CopyOptions options;
  options.sourceIdentity = &expected;
  return MoveFile(from, to, options);
}

MoveResult MoveFile(const QString& from, const QString& to, const CopyOptions& options) {
  bool needsCopy = false;
  const MoveResult renamed = RenameToMove(from, to, needsCopy);
  if (renamed.moved()) {
    // A rename takes whatever the name holds at that instant; it keeps the inode, so the file
    // at its new place tells whether it was the recorded one. Another one goes straight back.
    if (!options.sourceIdentity || IdentityOf(to) == *options.sourceIdentity) return renamed;
    if (const Result back = RenameNoReplace(to, from); !back)
      return NotTheRecordedFile(
          from, to, QStringLiteral(" (it was moved all the same and is now %1)").arg(Quoted(to)));
    return NotTheRecordedFile(from, to);
  }
  if (!needsCopy) return renamed;

  TempCopy copy;
  const Result copied = CopyAndPlace(from, to, options, copy);
  if (options.sourceIdentity && copied.error == ESTALE) return NotTheRecordedFile(from, to);
  if (!copied) return MoveResult{MoveOutcome::Failed, copied.error, copied.message};

  const MoveResult finished = FinishMove(from, to, copy.source, copy.device, copy.inode);
  // Best effort: the file is safe at its new place either way.
  if (finished.moved()) SyncFolder(FolderOf(from));
  return finished;
}

Result CreateTempBeside(const QString& path, QString& tempPath) {
  const QString what = QStringLiteral("Cannot create a temporary file beside %1").arg(Quoted(path));
  if (!PathRoundTrips(path)) return Fail(EILSEQ, what);  // could stand for another file
  QString resolved;
  if (const int error = ResolveLink(path, resolved); error != 0 && error != ENOENT)
    return Fail(error, what);
  if (resolved.isEmpty()) resolved = path;  // a new file: its folder is all that matters
  if (const int injected = Injected(Operation::OpenTarget, path)) return Fail(injected, what);
  // The mode of an ordinary new file: a replacement gets the original's mode at the commit.
  UniqueFd file(CreateTempIn(FolderOf(resolved), tempPath, 0666));
  if (file.get() < 0) return Fail(-file.get(), what);
  if (const int error = file.Close()) {
    DiscardTemp(tempPath);
    return Fail(error, what);
  }
  return Result::Success();
}

Result CopyToTempBeside(const QString& path, QString& tempPath) {
  const QString what = QStringLiteral("Cannot copy %1 for editing").arg(Quoted(path));
  if (!PathRoundTrips(path)) return Fail(EILSEQ, what);  // could stand for another file
  QString resolved;
  if (const int error = ResolveLink(path, resolved)) return Fail(error, what);
  // The temporary stays private and writable (0600) for the editor; the commit gives it the
  // original's mode.
  CopyOptions options;
  options.keepTimes = true;
  TempCopy copy;
  if (const int error = CopyToNewTemp(resolved, FolderOf(resolved), path, options, false, copy))
    return Fail(error, what);
  tempPath = copy.path;
  return Result::Success();
}

Result CommitReplacement(const QString& tempPath, const QString& path,
                         const ReplaceOptions& options) {
  const QString what = QStringLiteral("Cannot rewrite %1").arg(Quoted(path));
  if (!PathRoundTrips(path)) return Fail(EILSEQ, what);  // could stand for another file
  TempGuard guard(tempPath);
  QString resolved;
  if (const int error = ResolveLink(path, resolved)) return Fail(error, what);
  struct stat original;
  if (::stat(Native(resolved).constData(), &original) != 0) return Fail(errno, what);
  if (!S_ISREG(original.st_mode)) return Fail(EINVAL, what);
  if (const QString why = WhyNotRewritable(resolved, original); !why.isEmpty())
    return Result::Failure(EACCES, what + QStringLiteral(": ") + why);

  UniqueFd file(::open(Native(tempPath).constData(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return Fail(errno, what);
  const int fd = file.get();
  {
    // The new inode takes the original's place: it gets the original's tags and ratings, read
    // from the original as it is now (an edited copy may have lost or never had them).
    const UniqueFd current(
        ::open(Native(resolved).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (current.get() >= 0) CopyUserAttributes(current.get(), fd, path);
  }
  auto steps = [&]() -> int {
    // Owner first: changing it clears set-id bits, which the mode below puts back.
    if (::fchown(fd, original.st_uid, original.st_gid) != 0 && errno != EPERM) return errno;
    int error = Injected(Operation::SetMode, path);
    if (error == 0 && ::fchmod(fd, original.st_mode & 07777) != 0) error = errno;
    if (error) return error;
    if (options.keepModificationTime) {
      const struct timespec times[2] = {original.st_atim, original.st_mtim};
      error = Injected(Operation::SetTimes, path);
      if (error == 0 && ::futimens(fd, times) != 0) error = errno;
      if (error) return error;
    }
    error = Injected(Operation::Fsync, path);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    return error;
  };
  int error = steps();
  error = file.CloseAfter(error);
  if (error != 0) return Fail(error, what);

  // Replacing is the point here, so a plain rename: atomic, the old content stays whole until
  // the new one is complete under its name.
  error = Injected(Operation::Rename, path);
  if (error != 0) return Fail(error, what);
  // The last moment to find that another program (an editor, a sync client) wrote the file
  // since the new content was made from it: its change would be lost under the old content.
  if (options.readAs && !(VersionOf(resolved) == *options.readAs)) {
    return Result::Failure(
        kSourceChanged, what + QStringLiteral(": another program changed the file meanwhile; "
                                              "it is kept as that program left it"));
  }
  if (::rename(Native(tempPath).constData(), Native(resolved).constData()) != 0)
    return Fail(errno, what);
  guard.Release();
  ReleaseTemp(tempPath);
  // The new content is in place whatever this says; a folder that cannot be synced leaves
  // only the rename's durability to the file system's journal.
  SyncFolder(FolderOf(resolved));
  return Result::Success();
}

Result CommitNewFile(const QString& tempPath, const QString& to, qint64 expectedSize) {
  const QString what = QStringLiteral("Cannot write %1").arg(Quoted(to));
  if (!PathRoundTrips(to)) return Fail(EILSEQ, what);  // could stand for another file
  TempGuard guard(tempPath);
  UniqueFd file(::open(Native(tempPath).constData(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return Fail(errno, what);
  const int fd = file.get();
  struct stat written {};
  auto steps = [&]() -> int {
    if (::fstat(fd, &written) != 0) return errno;
    int error = Injected(Operation::SizeCheck, to);
    if (error == 0 && expectedSize >= 0 && written.st_size != expectedSize) error = EIO;
    if (error) return error;
    error = Injected(Operation::Fsync, to);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    return error;
  };
  int error = steps();
  error = file.CloseAfter(error);
  if (error != 0) return Fail(error, what);

  const Result placed = RenameNoReplace(tempPath, to);
  if (!placed) return Fail(placed.error, what);
  guard.Release();
  ReleaseTemp(tempPath);
  if (const int syncError = SyncFolder(FolderOf(to))) {
    struct stat now;
    if (::lstat(Native(to).constData(), &now) == 0 && now.st_dev == written.st_dev &&
        now.st_ino == written.st_ino)
      ::unlink(Native(to).constData());
    return Fail(syncError, what);
  }
  return Result::Success();
}

namespace {

// Lets a writer fill a temporary made for it: the writer's refusal and a failed flush are
// failures. An exception leaves through the caller's guard, which removes the temporary.
Result FillTemp(const QString& tempPath, const std::function<bool(QFile& temp)>& writer,
                const QString& what) {
  QFile temp(tempPath);
  if (!temp.open(QIODevice::ReadWrite)) return Fail(EIO, what);
  const bool written = writer(temp);
  const bool flushed = temp.flush() && temp.error() == QFileDevice::NoError;
  temp.close();
  if (!written) return Fail(ECANCELED, what);
  if (!flushed) return Fail(EIO, what);
  return Result::Success();
}

}  // namespace

Result WriteNewFile(const QString& to, const std::function<bool(QFile& temp)>& writer,
                    qint64 expectedSize) {
  const QString what = QStringLiteral("Cannot write %1").arg(Quoted(to));
  if (!PathRoundTrips(to)) return Fail(EILSEQ, what);  // could stand for another file
  struct stat existing;
  if (::lstat(Native(to).constData(), &existing) == 0) return Fail(EEXIST, what);
  QString tempPath;
  if (const Result created = CreateTempBeside(to, tempPath); !created) return created;
  TempGuard guard(tempPath);
  if (const Result filled = FillTemp(tempPath, writer, what); !filled) return filled;
  guard.Release();  // CommitNewFile owns the temporary from here
  return CommitNewFile(tempPath, to, expectedSize);
}

void DiscardTemp(const QString& tempPath) { RemoveTemp(tempPath); }

Result ReplaceInPlace(const QString& path, const std::function<bool(QFile& temp)>& writer,
                      const ReplaceOptions& options) {
  const QString what = QStringLiteral("Cannot rewrite %1").arg(Quoted(path));
  if (!PathRoundTrips(path)) return Fail(EILSEQ, what);  // could stand for another file
  QString resolved;
  if (const int error = ResolveLink(path, resolved)) return Fail(error, what);
  ReplaceOptions checked = options;
  if (!checked.readAs) checked.readAs = VersionOf(resolved);
  QString tempPath;
  if (const Result created = CreateTempBeside(path, tempPath); !created) return created;
  TempGuard guard(tempPath);
  if (const Result filled = FillTemp(tempPath, writer, what); !filled) return filled;
  guard.Release();  // CommitReplacement owns the temporary from here
  return CommitReplacement(tempPath, path, checked);
}

}  // namespace tw::fs
