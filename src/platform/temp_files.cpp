#include "platform/temp_files.h"

#include "platform/file_system.h"
#include "platform/file_system_detail.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::fs {

namespace detail {

namespace {

const QLatin1StringView kTempPrefix(".tarnwick-");
const QLatin1StringView kTempSuffix(".tmp");
constexpr qsizetype kTempTokenDigits = 16;

struct LiveTemp {
  int lockFd = -1;
  dev_t device = 0;
  ino_t inode = 0;
};

// The live temporaries of this process, by path, with the descriptor that holds each lock.
std::mutex g_liveMutex;
QHash<QString, LiveTemp> g_live;

// Creating a temporary (open, then lock) and judging one dead (lock, then remove) exclude each
// other within the process: a cleaner never sees one of ours between its creation and its lock.
std::shared_mutex g_createOrJudge;

// Folders this process has cleaned already.
std::mutex g_cleanedMutex;
QSet<QString> g_cleaned;

bool IsLive(const QString& path, const struct stat& st) {
  std::lock_guard<std::mutex> lock(g_liveMutex);
  if (g_live.contains(path)) return true;
  for (const LiveTemp& live : std::as_const(g_live))
    if (live.device == st.st_dev && live.inode == st.st_ino) return true;
  return false;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes `name` in the folder `dir` when it is a dead temporary; true when it did.
bool RemoveIfDead(int dir, const QString& folder, const char* name) {
  const QString path = JoinPath(folder, QFile::decodeName(name));
  std::unique_lock<std::shared_mutex> judging(g_createOrJudge);
  struct stat listed;
  // Never a link (nor what it points to), a folder or a device: only a regular file we own.
  if (::fstatat(dir, name, &listed, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(listed.st_mode) ||
      listed.st_uid != ::geteuid())
    return false;
  if (IsLive(path, listed)) return false;
  const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat opened;
  // Locked: a writer of another process still uses it. Any other failure: we cannot tell, so
  // it stays.
  if (::fstat(fd, &opened) == 0 && SameFile(opened, listed) &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    struct stat now;
    if (::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, opened))
      removed = ::unlinkat(dir, name, 0) == 0;
  }
  ::close(fd);
  return removed;
}

}  // namespace

QString TempNameIn(const QString& folder) {
  // The system's generator: a forked process must not repeat its parent's names.
  const quint64 token = QRandomGenerator::system()->generate64();
  return JoinPath(folder, kTempPrefix + QStringLiteral("%1").arg(token, kTempTokenDigits, 16,
                                                                 QLatin1Char('0')) +
                              kTempSuffix);
}

bool IsTempName(QStringView fileName) {
  if (fileName.size() != kTempPrefix.size() + kTempTokenDigits + kTempSuffix.size() ||
      !fileName.startsWith(kTempPrefix) || !fileName.endsWith(kTempSuffix))
    return false;
  for (const QChar c : fileName.mid(kTempPrefix.size(), kTempTokenDigits))
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
  return true;
}

int CreateTempIn(const QString& folder, QString& tempPath, mode_t mode) {
  RemoveDeadTemporariesOnce(folder);
  std::shared_lock<std::shared_mutex> creating(g_createOrJudge);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = TempNameIn(folder);
    const int fd =
        ::open(Native(tempPath).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -errno;
    }
    // A file system without flock (rare; all local ones have it) leaves the temporary unlocked:
    // another process's cleaner cannot lock it either and so leaves it alone.
    ::flock(fd, LOCK_EX | LOCK_NB);
    LiveTemp live;
    struct stat st;
    live.lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (live.lockFd < 0 || ::fstat(fd, &st) != 0) {
      const int error = errno;
      ::unlink(Native(tempPath).constData());
      if (live.lockFd >= 0) ::close(live.lockFd);
      ::close(fd);
      return -error;
    }
    live.device = st.st_dev;
    live.inode = st.st_ino;
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.insert(tempPath, live);
    return fd;
  }
  return -EEXIST;
}

void ReleaseTemp(const QString& tempPath) {
  int fd = -1;
  {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    const auto it = g_live.constFind(tempPath);
    if (it == g_live.cend()) return;
    fd = it->lockFd;
    g_live.erase(it);
  }
  ::close(fd);
}

void RemoveTemp(const QString& tempPath) {
  if (tempPath.isEmpty()) return;
  ::unlink(Native(tempPath).constData());  // first: the name never exists unlocked
  ReleaseTemp(tempPath);
}

void RemoveDeadTemporariesOnce(const QString& folder) {
  {
    std::lock_guard<std::mutex> lock(g_cleanedMutex);
    if (g_cleaned.contains(folder)) return;
  }
  RemoveDeadTemporaries(folder);
}

}  // namespace detail

int RemoveDeadTemporaries(const QString& folder) {
  {
    std::lock_guard<std::mutex> lock(detail::g_cleanedMutex);
    detail::g_cleaned.insert(folder);
  }
  DIR* listing = ::opendir(detail::Native(folder).constData());
  if (!listing) return 0;
  const int dir = ::dirfd(listing);
  int removed = 0;
  while (const struct dirent* entry = ::readdir(listing)) {
    if (!detail::IsTempName(QFile::decodeName(entry->d_name))) continue;
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    if (detail::RemoveIfDead(dir, folder, entry->d_name)) ++removed;
  }
  ::closedir(listing);
  return removed;
}

}  // namespace tw::fs
