#pragma once
// The hidden temporaries of the file-system layer: ".tarnwick-<16 hex digits>.tmp" beside the
// file they are to become (a copy, a rewrite, a new file). A temporary never holds the only
// copy of anything: its origin stays until it is in place. So one that a crashed process left
// behind is garbage, and the next writer into its folder removes it.
//
// To tell a dead temporary from one in use, every temporary is created with an exclusive
// flock() on a descriptor of its own (closed on exec, so no started program inherits it),
// held from its creation until it is renamed into place or removed, the rename included: a
// lock belongs to the open file, not to its name, so it neither stops nor is lost by the
// rename. The kernel drops the locks of a process that dies, however it dies. Within this
// process the layer also remembers its live temporaries, so a library that rewrites one by
// name, even through a new inode, keeps it alive.
//
// Layer-internal: only src/platform/file_system*.cpp and copy_batch.cpp use this.
#include <QString>
#include <QStringView>

#include <sys/types.h>

namespace tw::fs::detail {

// A fresh temporary name in `folder`.
QString TempNameIn(const QString& folder);
// True for exactly the names TempNameIn makes.
bool IsTempName(QStringView fileName);

// Creates and locks a new, empty temporary in `folder` (private by default; `mode` is filtered
// by the umask as for any new file). First removes the dead temporaries of `folder`, once per
// process. Returns the open read-write descriptor (the caller closes it; the lock stays) or
// -errno.
int CreateTempIn(const QString& folder, QString& tempPath, mode_t mode = 0600);

// The temporary is no longer in use because it was renamed into place: drops its lock.
void ReleaseTemp(const QString& tempPath);
// Removes the temporary, then drops its lock.
void RemoveTemp(const QString& tempPath);

// RemoveDeadTemporaries (file_system.h) the first time this process writes into `folder`.
void RemoveDeadTemporariesOnce(const QString& folder);

}  // namespace tw::fs::detail
