#pragma once
// Writing a fetched camera picture into a new local file so that a half-written or
// replaced file can never appear: the data goes to a temporary file next to the target,
// is synced and size-checked, and is then renamed into place without replacing anything.
// Shared by every camera device implementation (the real one and the fake), so that all of
// them keep the same promise to callers that delete from the camera after a move.

#include <QString>

#include <functional>

namespace tw::camera_detail {

// Writes the item's bytes into the open file descriptor; false with *error set on failure.
// It must not close the descriptor.
using FillFileFn = std::function<bool(int fd, QString* error)>;

// Creates `target` with the bytes that `fill` writes. When expectedSize >= 0 the written
// size must match it. When mtimeSeconds >= 0 the new file gets that modification time (the
// camera's time of the picture). On any failure nothing exists at `target` that was not
// there before, the temporary file is removed, and *error says why.
bool WriteNewFile(const QString& target, const FillFileFn& fill, qint64 expectedSize,
                  qint64 mtimeSeconds, QString* error);

// Renames `from` to `to` only when `to` does not exist (never replaces). Uses
// renameat2(RENAME_NOREPLACE) and falls back to link + unlink where the file system lacks
// it. False with *error set on failure (an existing target included).
bool RenameNoReplace(const QString& from, const QString& to, QString* error);

// The hidden temporary-file name prefix used next to a target, so that leftovers of a
// crash can be recognised: ".<target name>.twpart-".
QString TemporaryPrefixFor(const QString& target);

}  // namespace tw::camera_detail
