#pragma once
// The file-system layer's own helpers, shared by its source files (file_system.cpp,
// copy_batch.cpp). Nothing outside src/platform/ includes this.
#include "platform/file_system.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace tw::fs::detail {

// The fault seam: the errno the test hook asks this step to fail with, or 0.
int Injected(Operation operation, const QString& path);

QByteArray Native(const QString& path);
QString FolderOf(const QString& path);
QString Quoted(const QString& path);
// "what: <the errno's text>".
Result Fail(int error, const QString& what);
bool IsUnsupported(int error);

// Syncs a folder so that a name just placed in it survives a crash; 0 or the errno.
int SyncFolder(const QString& folder);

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

// The steps of a move after its copy is final: the check, the Failed result of an untrusted
// copy, the removal of the source and the CopiedOnly result of a refused removal.
int CheckMovedCopy(const QString& from, const QString& to, dev_t device, ino_t inode);
MoveResult UntrustedCopyResult(int error, const QString& from, const QString& to, dev_t device,
                               ino_t inode);
int RemoveMovedSource(const QString& from);
MoveResult CopiedOnlyResult(int error, const QString& from, const QString& to);

}  // namespace tw::fs::detail
