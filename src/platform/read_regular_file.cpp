#include "platform/read_regular_file.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_names.h"

namespace tw::fs {

namespace {

ReadFileResult Failed(int error, const QString& text) { return {error, text, {}}; }

ReadFileResult Failed(int error, const QString& path, const QString& why) {
  return Failed(error, QStringLiteral("Cannot read the file %1: %2").arg(path, why));
}

ReadFileResult NotRegular(const QString& path) {
  return Failed(EINVAL, QStringLiteral("The file %1 is not a regular file.").arg(path));
}

}  // namespace

ReadFileResult ReadRegularFile(const QString& path, qint64 maxBytes) {
  if (!PathRoundTrips(path)) return Failed(EILSEQ, path, qt_error_string(EILSEQ));
  // Looked at before it is opened: opening some devices does something (a tape rewinds, a
  // serial line wakes its modem), and opening a FIFO to read would wait for a writer.
  const QByteArray native = QFile::encodeName(path);
  struct stat named {};
  if (::stat(native.constData(), &named) != 0) {
    const int error = errno;
    return Failed(error, path, qt_error_string(error));
  }
  if (!S_ISREG(named.st_mode)) return NotRegular(path);
  // O_NONBLOCK, and the type checked again through the descriptor: the name may have been given
  // to a FIFO in between, whose open then returns at once and is refused here.
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    return Failed(error, path, qt_error_string(error));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    return Failed(error, path, qt_error_string(error));
  }
  if (!S_ISREG(st.st_mode)) return NotRegular(path);
  if (st.st_size > maxBytes) return Failed(EFBIG, path, QStringLiteral("it is too large"));
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  QByteArray bytes;
  bytes.reserve(qsizetype(st.st_size));
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      return Failed(error, path, qt_error_string(error));
    }
    if (got == 0) break;
    // The file may have grown since it was looked at: the limit holds for what is read.
    if (bytes.size() + got > maxBytes) return Failed(EFBIG, path, QStringLiteral("it is too large"));
    bytes.append(chunk, got);
  }
  return {0, {}, bytes};
}

}  // namespace tw::fs
