// Reading a file the user pointed at: a FIFO, a device or a folder is refused at once (a FIFO
// would otherwise keep the reader waiting for a writer for ever), a file over the limit is
// refused, and a regular file (also through a link) is read whole.
#include "platform/read_regular_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "common/fifo_watchdog.h"

namespace {

struct ReadFixture {
  QTemporaryDir dir;
  QString Path(const char* name) const { return dir.path() + "/" + name; }
  QString Write(const char* name, const QByteArray& bytes) const {
    QFile file(Path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return Path(name);
  }
};

TEST(ReadRegularFile, AFifoIsRefusedAtOnceAlsoThroughALink) {
  ReadFixture f;
  const QString fifo = f.Path("preset.twi");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString link = f.Path("link.twi");
  ASSERT_EQ(::symlink(QFile::encodeName(fifo).constData(), QFile::encodeName(link).constData()), 0);
  for (const QString& path : {fifo, link}) {
    tw::fs::ReadFileResult read;
    const auto readIt = [&] { read = tw::fs::ReadRegularFile(path, 1024); };
    EXPECT_TRUE(testfifo::ReturnsWithoutWaitingOnFifo(fifo, readIt))
        << "the read waited for a writer: " << path.toStdString();
    EXPECT_EQ(read.error, EINVAL);
    EXPECT_EQ(read.message, "The file " + path + " is not a regular file.");
    EXPECT_TRUE(read.bytes.isEmpty());
  }
}

TEST(ReadRegularFile, WhatIsNotARegularFileOrTooLargeIsRefused) {
  ReadFixture f;
  const QString text = f.Write("a.twi", "[Temp]\nx=1\n");
  struct Case {
    QString path;
    qint64 limit;
    int error;
  };
  const Case cases[] = {
      {text, 1024, 0},
      {text, 11, 0},  // exactly the limit
      {text, 10, EFBIG},
      {f.Write("empty.twi", {}), 0, 0},
      {f.dir.path(), 1024, EINVAL},   // a folder
      {"/dev/zero", 1024, EINVAL},    // a device that never ends
      {f.Path("missing.twi"), 1024, ENOENT},
  };
  for (const Case& c : cases) {
    const tw::fs::ReadFileResult read = tw::fs::ReadRegularFile(c.path, c.limit);
    EXPECT_EQ(read.error, c.error) << c.path.toStdString() << " " << c.limit;
    EXPECT_EQ(read.message.isEmpty(), c.error == 0) << read.message.toStdString();
    if (c.error == 0) {
      QFile file(c.path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(read.bytes, file.readAll());
    }
  }
}

}  // namespace
