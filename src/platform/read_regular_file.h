#pragma once
// Reading a small file the user chose (a preset file, say) without trusting what the name
// stands for. Opening a FIFO to read waits for a writer, and reading a character device may
// never end; on the main thread either would freeze the window for good. The name is therefore
// looked at before it is opened, and the file opened without blocking and looked at again
// through its descriptor before a byte is read: anything but a regular file is refused, as is a
// file larger than the caller's limit.
#include <QByteArray>
#include <QString>

#include "platform/file_system.h"

namespace tw::fs {

struct ReadFileResult {
  int error = 0;      // 0, or ENOENT, EINVAL (not a regular file), EFBIG (over the limit) ...
  QString message;    // a sentence for the user when error is not 0
  QByteArray bytes;   // the whole file when error is 0

  bool ok() const { return error == 0; }
  explicit operator bool() const { return ok(); }
};

// The whole content of the regular file at path, at most maxBytes bytes. A path that is not a
// regular file (FIFO, socket, device, folder) fails at once with EINVAL and "... is not a
// regular file"; a larger file fails with EFBIG; a missing one with ENOENT. Never blocks on the
// kind of file; a symbolic link to a regular file is followed. Refuses (EILSEQ) a path whose
// text could stand for a name that is not valid text.
ReadFileResult ReadRegularFile(const QString& path, qint64 maxBytes);

}  // namespace tw::fs
