#pragma once
// The file-system layer's own helpers, shared by its source files (file_system.cpp,
// copy_batch.cpp, trash.cpp). Nothing outside src/platform/ includes this.
#include "platform/file_system.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <utility>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace tw::fs::detail {

// The fault seam: the errno the test hook asks this step to fail with, or 0.
int Injected(Operation operation, const QString& path);

QByteArray Native(const QString& path);
QString FolderOf(const QString& path);
QString JoinPath(const QString& folder, const QString& name);
QString Quoted(const QString& path);
// "what: <the errno's text>".
Result Fail(int error, const QString& what);
bool IsUnsupported(int error);

// Syncs a folder so that a name just placed in it survives a crash; 0 or the errno.
int SyncFolder(const QString& folder);

// Writes all `size` bytes to `fd`; 0 or the errno (a write that takes nothing counts as a full
// disk, ENOSPC, so the loop always ends).
int WriteAll(int fd, const char* data, size_t size);

// An open descriptor that is closed on every way out, exceptions from callbacks included.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // A close error can be the first sign of a failed write (NFS, quotas): it counts.
  int Close() {
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || ::close(fd) == 0 ? 0 : errno;
  }
  // Closes after steps that ended with Error: the first error wins.
  int CloseAfter(int Error) {
    const int closeError = Close();
    return Error != 0 ? Error : closeError;
  }
  // Hands the descriptor on: the caller closes it.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// True when `path` still names the file we made (device and inode as when it was written).
bool StillOurs(const QString& path, dev_t device, ino_t inode);

struct TempCopy {
  QString path;
  struct stat source {};  // the source as it was when opened to be copied
  dev_t device = 0;       // the temporary (then the placed copy)
  ino_t inode = 0;
};

// Copies the regular file `from` into a new temporary in `folder` (see file_system.cpp).
// With `unsynced`, the temporary is handed over unsynced and still open.
int CopyToNewTemp(const QString& from, const QString& folder, const QString& target,
                  const CopyOptions& options, bool keepMode, TempCopy& copy,
                  int* unsynced = nullptr);

// The errno of a source that changed while or after it was copied ("Device or resource busy":
// another program is using it).
constexpr int kSourceChanged = EBUSY;

// The version of the file `st` shows (FileVersion: its identity and its change time).
FileVersion VersionOfStat(const struct stat& st);

// True when two stats show the same regular file with the same content as far as the kernel
// can tell without reading it: device, inode, size, modification and change times.
bool SameContentIdentity(const struct stat& a, const struct stat& b);

// The end of a move whose copy (`device`/`inode`, made from the source as `copied` shows it) is
// final: the copy must still be at `to` and whole (Failed otherwise: our copy is taken back, a
// file put there by someone else stays), the source must be unchanged (CopiedOnly otherwise,
// with kSourceChanged), and then the source is removed (CopiedOnly when that is refused).
MoveResult FinishMove(const QString& from, const QString& to, const struct stat& copied,
                      dev_t device, ino_t inode);

}  // namespace tw::fs::detail
