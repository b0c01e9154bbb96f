#pragma once
// Writing a fetched camera picture into a new local file so that a half-written or
// replaced file can never appear: the data goes to a temporary file next to the target,
// is synced and size-checked, and is then renamed into place without replacing anything.
// Shared by every camera device implementation (the real one and the fake), so that all of
// them keep the same promise to callers that delete from the camera after a move. The
// temporary file and the final no-replace rename go through the file system layer.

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

}  // namespace tw::camera_detail
