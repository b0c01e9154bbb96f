// The file-system layer is where a photo can be lost, so these tests fail every step of every
// operation (through the layer's fault seam: CI runs as root, where permissions fail nothing)
// and check that the user's files are exactly as before.
#include "platform/copy_batch.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include "common/file_bytes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "common/sandbox_home.h"

namespace {

using tw::fs::MoveOutcome;
using tw::fs::Operation;

constexpr qint64 kMiB = 1 << 20;

QByteArray Pattern(qint64 size, int seed = 1) {
  QByteArray data(size, Qt::Uninitialized);
  quint32 x = 2463534242u + quint32(seed);
  for (qint64 i = 0; i < size; ++i) {  // xorshift: cheap bytes that no chunk repeats
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    data[i] = char(x);
  }
  return data;
}

void WriteFile(const QString& path, const QByteArray& data) { testfiles::Write(path, data); }
QByteArray ReadFile(const QString& path) { return testfiles::ReadOrEmpty(path); }
QByteArray Hash(const QString& path) { return testfiles::Sha256Hex(path); }

bool Exists(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

struct stat Stat(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return st;
}

// Every entry of a folder, hidden temporaries included.
QStringList Listing(const QString& folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A distinctive mode and nanosecond times, so that "kept" means kept exactly.
void SetModeAndTimes(const QString& path) {
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
  const struct timespec times[2] = {{1262304000, 987654321}, {1262390405, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void ExpectSameModeAndMtime(const struct stat& a, const struct stat& b) {
  EXPECT_EQ(a.st_mode & 07777, b.st_mode & 07777);
  EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec);
  EXPECT_EQ(a.st_mtim.tv_nsec, b.st_mtim.tv_nsec);
}

// Fails the nth call of one step (optionally only for one path) with `error`.
tw::fs::FaultHook FailNth(Operation operation, int nth, int error, QString onlyPath = {}) {
  auto calls = std::make_shared<int>(0);
  return [=](Operation op, const QString& path) {
    if (op != operation || (!onlyPath.isEmpty() && path != onlyPath)) return 0;
    return ++*calls == nth ? error : 0;
  };
}

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir().mkpath(Path("src")));
    ASSERT_TRUE(QDir().mkpath(Path("dst")));
  }
  void TearDown() override { tw::fs::SetFaultHook({}); }
  QString Path(const QString& name) const { return dir_.filePath(name); }

  QTemporaryDir dir_;
};

// ---- CopyNoReplace -------------------------------------------------------------------------

TEST_F(FileSystemTest, CopyKeepsBytesModeAndTimesAndLeavesNoTemporary) {
  const QString from = Path("src/a.jpg"), to = Path("dst/a.jpg");
  WriteFile(from, Pattern(2 * kMiB + 12345));
  SetModeAndTimes(from);
  const QByteArray before = Hash(from);
  qint64 lastCopied = 0, lastTotal = 0;
  tw::fs::CopyOptions options;
  options.progress = [&](qint64 copied, qint64 total) { lastCopied = copied, lastTotal = total; };
  const struct stat opened = Stat(from);  // the hash above moved its access time (relatime)

  const tw::fs::Result result = tw::fs::CopyNoReplace(from, to, options);

  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  // Before any read: reading the copy would move its access time.
  const struct stat source = Stat(from), copy = Stat(to);
  EXPECT_EQ(Hash(to), before);
  EXPECT_EQ(Hash(from), before);
  ExpectSameModeAndMtime(source, copy);
  EXPECT_EQ(copy.st_atim.tv_sec, opened.st_atim.tv_sec);
  EXPECT_EQ(copy.st_atim.tv_nsec, opened.st_atim.tv_nsec);
  EXPECT_EQ(lastCopied, 2 * kMiB + 12345);
  EXPECT_EQ(lastTotal, 2 * kMiB + 12345);
  EXPECT_EQ(Listing(Path("dst")), QStringList{"a.jpg"});
}

TEST_F(FileSystemTest, CopyOfEmptyFileGivesEmptyFile) {
  WriteFile(Path("src/empty"), {});
  ASSERT_TRUE(tw::fs::CopyNoReplace(Path("src/empty"), Path("dst/empty")).ok());
  EXPECT_EQ(Stat(Path("dst/empty")).st_size, 0);
}

TEST_F(FileSystemTest, CopyNeverReplacesAndRefusesFoldersAndMissingFiles) {
  WriteFile(Path("src/a.jpg"), "new");
  WriteFile(Path("dst/a.jpg"), "precious");
  EXPECT_EQ(tw::fs::CopyNoReplace(Path("src/a.jpg"), Path("dst/a.jpg")).error, EEXIST);
  EXPECT_EQ(ReadFile(Path("dst/a.jpg")), "precious");
  EXPECT_EQ(tw::fs::CopyNoReplace(Path("src/a.jpg"), Path("src/a.jpg")).error, EEXIST);
  EXPECT_EQ(ReadFile(Path("src/a.jpg")), "new");

  EXPECT_EQ(tw::fs::CopyNoReplace(Path("src"), Path("dst/folder")).error, EISDIR);
  EXPECT_EQ(tw::fs::CopyNoReplace(Path("src/none"), Path("dst/none")).error, ENOENT);
  EXPECT_EQ(tw::fs::CopyNoReplace(Path("src/a.jpg"), Path("missing/a.jpg")).error, ENOENT);
  EXPECT_EQ(Listing(Path("dst")), QStringList{"a.jpg"});
}

int OpenDescriptors() {
  return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

TEST_F(FileSystemTest, CopyRefusesAPipeWithoutWaitingForAWriter) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("src/pipe")).constData(), 0600), 0);
  EXPECT_EQ(tw::fs::CopyNoReplace(Path("src/pipe"), Path("dst/pipe")).error, EINVAL);
  EXPECT_TRUE(Listing(Path("dst")).isEmpty());
}

TEST_F(FileSystemTest, ProgressCallbackThatThrowsLeavesNoTemporaryAndNoOpenFile) {
  WriteFile(Path("src/a.jpg"), Pattern(2 * kMiB));
  const int before = OpenDescriptors();
  tw::fs::CopyOptions options;
  options.progress = [](qint64, qint64) { throw std::runtime_error("window closed"); };
  EXPECT_THROW(tw::fs::CopyNoReplace(Path("src/a.jpg"), Path("dst/a.jpg"), options),
               std::runtime_error);
  EXPECT_TRUE(Listing(Path("dst")).isEmpty());
  EXPECT_EQ(OpenDescriptors(), before);
}

struct FaultPoint {
  const char* name;
  Operation operation;
  int nth;  // which call of that step fails
  int error;
};

// Every step of a copy, failed in turn: no target, no temporary, source unchanged.
class CopyFault : public FileSystemTest, public ::testing::WithParamInterface<FaultPoint> {};

TEST_P(CopyFault, LeavesNoPartialTargetAndTheSourceIntact) {
  const FaultPoint& point = GetParam();
  const QString from = Path("src/a.jpg"), to = Path("dst/a.jpg");
  WriteFile(from, Pattern(2 * kMiB + kMiB / 2));  // three chunks
  WriteFile(Path("dst/other.jpg"), "unrelated");
  SetModeAndTimes(from);
  const QByteArray before = Hash(from);
  const struct stat sourceBefore = Stat(from);
  tw::fs::ScopedFaultHook hook(FailNth(point.operation, point.nth, point.error));

  const tw::fs::Result result = tw::fs::CopyNoReplace(from, to);

  EXPECT_EQ(result.error, point.error) << result.message.toStdString();
  EXPECT_FALSE(result.message.isEmpty());
  EXPECT_EQ(Listing(Path("dst")), QStringList{"other.jpg"});
  EXPECT_EQ(Listing(Path("src")), QStringList{"a.jpg"});
  EXPECT_EQ(Hash(from), before);
  ExpectSameModeAndMtime(Stat(from), sourceBefore);
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, CopyFault,
    ::testing::Values(FaultPoint{"OpenSource", Operation::OpenSource, 1, EACCES},
                      FaultPoint{"OpenTarget", Operation::OpenTarget, 1, ENOSPC},
                      FaultPoint{"FirstWrite", Operation::Write, 1, EIO},
                      FaultPoint{"WriteAfterTwoMiB", Operation::Write, 3, ENOSPC},
                      FaultPoint{"SetMode", Operation::SetMode, 1, EPERM},
                      FaultPoint{"SetTimes", Operation::SetTimes, 1, EPERM},
                      FaultPoint{"Fsync", Operation::Fsync, 1, EIO},
                      FaultPoint{"Rename", Operation::Rename, 1, EEXIST},
                      FaultPoint{"Renameat2", Operation::Renameat2, 1, EIO},
                      FaultPoint{"FsyncFolder", Operation::FsyncFolder, 1, EIO}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileSystemTest, CopyStopsOnAbortAndLeavesNothing) {
  const QString from = Path("src/a.jpg"), to = Path("dst/a.jpg");
  WriteFile(from, Pattern(3 * kMiB));
  std::atomic<bool> abort{false};
  tw::fs::CopyOptions options;
  options.abort = &abort;
  options.progress = [&](qint64, qint64) { abort = true; };  // the user presses Esc

  EXPECT_EQ(tw::fs::CopyNoReplace(from, to, options).error, ECANCELED);
  EXPECT_TRUE(Listing(Path("dst")).isEmpty());
  EXPECT_EQ(Stat(from).st_size, 3 * kMiB);
}

// Several copies racing for one name: exactly one wins, whole, and the others leave nothing.
TEST_F(FileSystemTest, CopiesRacingForOneNameNeverMixOrReplace) {
  constexpr int kRacers = 6;
  QList<QByteArray> contents;
  for (int i = 0; i < kRacers; ++i) {
    contents.append(Pattern(kMiB + 1000 * i, i + 1));
    WriteFile(Path(QStringLiteral("src/%1.jpg").arg(i)), contents.back());
  }
  std::atomic<int> winners{0}, refused{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kRacers; ++i) {
    threads.emplace_back([&, i] {
      const tw::fs::Result r =
          tw::fs::CopyNoReplace(Path(QStringLiteral("src/%1.jpg").arg(i)), Path("dst/x.jpg"));
      if (r.ok())
        ++winners;
      else if (r.error == EEXIST)
        ++refused;
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(winners, 1);
  EXPECT_EQ(refused, kRacers - 1);
  EXPECT_TRUE(contents.contains(ReadFile(Path("dst/x.jpg"))));
  EXPECT_EQ(Listing(Path("dst")), QStringList{"x.jpg"});
}

// ---- RenameNoReplace -----------------------------------------------------------------------

// The kernel's renameat2, the hard-link fallback and the checked rename of file systems
// without either must all keep the same promise.
struct RenamePath {
  const char* name;
  bool noRenameat2;
  bool noLink;
};

class RenameNoReplaceTest : public FileSystemTest,
                            public ::testing::WithParamInterface<RenamePath> {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    const RenamePath path = GetParam();
    tw::fs::SetFaultHook([path](Operation op, const QString&) {
      if (op == Operation::Renameat2 && path.noRenameat2) return EINVAL;
      if (op == Operation::Link && path.noLink) return EPERM;
      return 0;
    });
  }
};

TEST_P(RenameNoReplaceTest, RenamesToAFreeName) {
  WriteFile(Path("src/a.jpg"), "photo");
  ASSERT_TRUE(tw::fs::RenameNoReplace(Path("src/a.jpg"), Path("dst/b.jpg")).ok());
  EXPECT_EQ(ReadFile(Path("dst/b.jpg")), "photo");
  EXPECT_FALSE(Exists(Path("src/a.jpg")));
}

TEST_P(RenameNoReplaceTest, NeverReplacesAnExistingFile) {
  WriteFile(Path("src/a.jpg"), "mine");
  WriteFile(Path("src/b.jpg"), "theirs");
  EXPECT_EQ(tw::fs::RenameNoReplace(Path("src/a.jpg"), Path("src/b.jpg")).error, EEXIST);
  EXPECT_EQ(ReadFile(Path("src/a.jpg")), "mine");
  EXPECT_EQ(ReadFile(Path("src/b.jpg")), "theirs");
}

TEST_P(RenameNoReplaceTest, CaseOnlyRenameKeepsADifferentFileOfThatSpelling) {
  WriteFile(Path("src/a.jpg"), "lower");
  WriteFile(Path("src/A.jpg"), "upper");
  EXPECT_EQ(tw::fs::RenameNoReplace(Path("src/a.jpg"), Path("src/A.jpg")).error, EEXIST);
  EXPECT_EQ(ReadFile(Path("src/a.jpg")), "lower");
  EXPECT_EQ(ReadFile(Path("src/A.jpg")), "upper");
  EXPECT_EQ(Listing(Path("src")), (QStringList{"A.jpg", "a.jpg"}));
}

TEST_P(RenameNoReplaceTest, CaseOnlyRenameOfASingleFileSucceeds) {
  WriteFile(Path("src/a.jpg"), "photo");
  ASSERT_TRUE(tw::fs::RenameNoReplace(Path("src/a.jpg"), Path("src/A.jpg")).ok());
  EXPECT_EQ(Listing(Path("src")), QStringList{"A.jpg"});
  EXPECT_EQ(ReadFile(Path("src/A.jpg")), "photo");
}

// Two names of one inode stand for the two spellings of one file on a case-insensitive
// mount. Here (case-sensitive) the other spelling stays after the first step, so the dance
// through the temporary name must step back and keep everything.
TEST_P(RenameNoReplaceTest, CaseOnlyDanceStepsBackWhenTheOtherSpellingStays) {
  WriteFile(Path("src/a.jpg"), "photo");
  ASSERT_EQ(::link(QFile::encodeName(Path("src/a.jpg")).constData(),
                   QFile::encodeName(Path("src/A.jpg")).constData()),
            0);
  EXPECT_EQ(tw::fs::RenameNoReplace(Path("src/a.jpg"), Path("src/A.jpg")).error, EEXIST);
  EXPECT_EQ(Listing(Path("src")), (QStringList{"A.jpg", "a.jpg"}));
  EXPECT_EQ(ReadFile(Path("src/a.jpg")), "photo");
  EXPECT_TRUE(tw::fs::IsSameFile(Path("src/a.jpg"), Path("src/A.jpg")));
}

TEST_P(RenameNoReplaceTest, RenameToItselfChangesNothingAndMissingSourceFails) {
  WriteFile(Path("src/a.jpg"), "photo");
  EXPECT_TRUE(tw::fs::RenameNoReplace(Path("src/a.jpg"), Path("src/a.jpg")).ok());
  EXPECT_EQ(ReadFile(Path("src/a.jpg")), "photo");
  EXPECT_EQ(tw::fs::RenameNoReplace(Path("src/none"), Path("src/other")).error, ENOENT);
  EXPECT_EQ(Listing(Path("src")), QStringList{"a.jpg"});
}

INSTANTIATE_TEST_SUITE_P(KernelAndFallbacks, RenameNoReplaceTest,
                         ::testing::Values(RenamePath{"Renameat2", false, false},
                                           RenamePath{"LinkFallback", true, false},
                                           RenamePath{"CheckedFallback", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A case-insensitive mount simulated: both spellings are one inode, and once the file has gone
// to its temporary name the other spelling is free (the hook removes the second link as a
// case-insensitive file system would show it gone).
TEST_F(FileSystemTest, CaseOnlyRenameOnCaseInsensitiveMountGoesThroughATemporaryName) {
  const QString lower = Path("src/a.jpg"), upper = Path("src/A.jpg");
  WriteFile(lower, "photo");
  ASSERT_EQ(::link(QFile::encodeName(lower).constData(), QFile::encodeName(upper).constData()), 0);
  int renamesToUpper = 0;
  tw::fs::ScopedFaultHook hook([&](Operation op, const QString& path) {
    if (op == Operation::Renameat2 && path == upper && ++renamesToUpper == 2)
      ::unlink(QFile::encodeName(upper).constData());
    return 0;
  });

  ASSERT_TRUE(tw::fs::RenameNoReplace(lower, upper).ok());

  EXPECT_EQ(Listing(Path("src")), QStringList{"A.jpg"});
  EXPECT_EQ(ReadFile(upper), "photo");
}

// ---- MoveFile ------------------------------------------------------------------------------

TEST_F(FileSystemTest, MoveWithinOneFileSystemRenames) {
  WriteFile(Path("src/a.jpg"), "photo");
  const ino_t inode = Stat(Path("src/a.jpg")).st_ino;
  const tw::fs::MoveResult result = tw::fs::MoveFile(Path("src/a.jpg"), Path("dst/a.jpg"));
  EXPECT_EQ(result.outcome, MoveOutcome::Moved);
  EXPECT_EQ(Stat(Path("dst/a.jpg")).st_ino, inode);
  EXPECT_FALSE(Exists(Path("src/a.jpg")));
}

TEST_F(FileSystemTest, MoveNeverReplacesAndTriesNoCopyForOtherRefusals) {
  WriteFile(Path("src/a.jpg"), "mine");
  WriteFile(Path("dst/a.jpg"), "theirs");
  tw::fs::MoveResult result = tw::fs::MoveFile(Path("src/a.jpg"), Path("dst/a.jpg"));
  EXPECT_EQ(result.outcome, MoveOutcome::Failed);
  EXPECT_EQ(result.error, EEXIST);
  EXPECT_EQ(ReadFile(Path("src/a.jpg")), "mine");
  EXPECT_EQ(ReadFile(Path("dst/a.jpg")), "theirs");

  {  // the same across devices: the copy refuses the occupied name too
    tw::fs::ScopedFaultHook hook(FailNth(Operation::MoveRename, 1, EXDEV));
    result = tw::fs::MoveFile(Path("src/a.jpg"), Path("dst/a.jpg"));
  }
  EXPECT_EQ(result.error, EEXIST);
  EXPECT_EQ(ReadFile(Path("dst/a.jpg")), "theirs");

  {
    tw::fs::ScopedFaultHook hook(FailNth(Operation::MoveRename, 1, EIO));
    result = tw::fs::MoveFile(Path("src/a.jpg"), Path("dst/b.jpg"));
  }
  EXPECT_EQ(result.outcome, MoveOutcome::Failed);
  EXPECT_EQ(result.error, EIO);
  EXPECT_EQ(Listing(Path("dst")), QStringList{"a.jpg"});
  EXPECT_EQ(ReadFile(Path("src/a.jpg")), "mine");
}

// A move the kernel cannot rename: across devices, or out of a folder that may not change.
class CopyingMove : public FileSystemTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    WriteFile(from_, Pattern(kMiB + 777));
    SetModeAndTimes(from_);
    hash_ = Hash(from_);
    source_ = Stat(from_);
  }
  tw::fs::FaultHook Refuse(tw::fs::FaultHook more = {}) {
    const int error = GetParam();
    return [error, more](Operation op, const QString& path) {
      if (op == Operation::MoveRename) return error;
      return more ? more(op, path) : 0;
    };
  }
  const QString from_ = Path("src/a.jpg"), to_ = Path("dst/a.jpg");
  QByteArray hash_;
  struct stat source_ {};
};

TEST_P(CopyingMove, CopiesChecksThenRemovesTheSource) {
  tw::fs::ScopedFaultHook hook(Refuse());
  const tw::fs::MoveResult result = tw::fs::MoveFile(from_, to_);
  ASSERT_EQ(result.outcome, MoveOutcome::Moved) << result.message.toStdString();
  EXPECT_FALSE(Exists(from_));
  EXPECT_EQ(Hash(to_), hash_);
  ExpectSameModeAndMtime(Stat(to_), source_);
}

TEST_P(CopyingMove, SourceThatCannotBeRemovedIsReportedAsCopied) {
  tw::fs::ScopedFaultHook hook(Refuse(FailNth(Operation::Unlink, 1, EROFS)));
  const tw::fs::MoveResult result = tw::fs::MoveFile(from_, to_);
  EXPECT_EQ(result.outcome, MoveOutcome::CopiedOnly);
  EXPECT_EQ(result.error, EROFS);
  EXPECT_TRUE(result.message.contains(QLatin1String("Copied")));
  EXPECT_EQ(Hash(from_), hash_);
  EXPECT_EQ(Hash(to_), hash_);
}

TEST_P(CopyingMove, FailedCopyKeepsTheSourceAndLeavesNothing) {
  for (const Operation step : {Operation::Write, Operation::Fsync, Operation::SizeCheck}) {
    tw::fs::ScopedFaultHook hook(Refuse(FailNth(step, 1, EIO)));
    const tw::fs::MoveResult result = tw::fs::MoveFile(from_, to_);
    EXPECT_EQ(result.outcome, MoveOutcome::Failed) << int(step);
    EXPECT_EQ(result.error, EIO);
    EXPECT_TRUE(Listing(Path("dst")).isEmpty()) << int(step);
    EXPECT_EQ(Hash(from_), hash_);
  }
}

// Another program puts its own file at the target between our copy and its check. Whether the
// check then fails (the copy taken back?) or passes (the source removed?), that file is not
// ours: it stays untouched, and the source stays because no copy of it is left.
TEST_P(CopyingMove, TargetReplacedBeforeTheCheckIsLeftAndTheSourceStays) {
  const QByteArray foreign = Pattern(kMiB + 777, 9);  // even of the same size
  for (const int checkResult : {EIO, 0}) {
    SCOPED_TRACE(checkResult);
    tw::fs::ScopedFaultHook hook(Refuse([&](Operation op, const QString& path) {
      if (op != Operation::SizeCheck) return 0;
      const QString other = Path("dst/other-program.tmp");
      WriteFile(other, foreign);
      EXPECT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()),
                0);
      return checkResult;
    }));
    const tw::fs::MoveResult result = tw::fs::MoveFile(from_, to_);
    EXPECT_EQ(result.outcome, MoveOutcome::Failed);
    EXPECT_EQ(result.error, checkResult == 0 ? EEXIST : checkResult);
    EXPECT_TRUE(result.message.contains(QLatin1String("another file"))) << result.message.toStdString();
    EXPECT_EQ(ReadFile(to_), foreign);
    EXPECT_EQ(Hash(from_), hash_);
    EXPECT_EQ(Listing(Path("dst")), QStringList{"a.jpg"});
    ASSERT_EQ(::unlink(QFile::encodeName(to_).constData()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Refusals, CopyingMove, ::testing::Values(EXDEV, EROFS, EACCES),
                         [](const auto& info) {
                           return std::string(info.param == EXDEV   ? "OtherDevice"
                                              : info.param == EROFS ? "ReadOnlySource"
                                                                    : "NoPermission");
                         });

// Extended attributes (desktop tags, ratings, comments) through the raw calls.
bool SetAttribute(const QString& path, const char* name, const QByteArray& value) {
  return ::setxattr(QFile::encodeName(path).constData(), name, value.constData(),
                    size_t(value.size()), 0) == 0;
}

// The attribute's value, or "<absent>".
QByteArray Attribute(const QString& path, const char* name) {
  char buffer[8192];
  const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, buffer, sizeof buffer);
  return size < 0 ? QByteArray("<absent>") : QByteArray(buffer, int(size));
}

// The real thing: the shared-memory tmpfs and the temporary folder are different devices on
// ordinary machines.
class CrossDeviceMove : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable()) GTEST_SKIP() << "no /dev/shm";
    other_ = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tw-fs-test-XXXXXX"));
    if (!other_->isValid()) GTEST_SKIP() << "cannot write to /dev/shm";
    if (Stat(other_->path()).st_dev == Stat(dir_.path()).st_dev)
      GTEST_SKIP() << "/dev/shm and the temporary folder share a device";
    from_ = other_->filePath(QStringLiteral("a.jpg"));
    WriteFile(from_, Pattern(3 * kMiB + 5));
    SetModeAndTimes(from_);
  }
  std::unique_ptr<QTemporaryDir> other_;
  QString from_;
};

TEST_F(CrossDeviceMove, KeepsBytesModeAndModificationTime) {
  const QByteArray hash = Hash(from_);
  const struct stat source = Stat(from_);
  const tw::fs::MoveResult result = tw::fs::MoveFile(from_, Path("dst/a.jpg"));
  ASSERT_EQ(result.outcome, MoveOutcome::Moved) << result.message.toStdString();
  EXPECT_FALSE(Exists(from_));
  EXPECT_EQ(Hash(Path("dst/a.jpg")), hash);
  ExpectSameModeAndMtime(Stat(Path("dst/a.jpg")), source);
  EXPECT_EQ(Listing(Path("dst")), QStringList{"a.jpg"});
}

// A move of a recorded file (the undo of an import) checks the file it really moves: one
// swapped in under the name at the last instant (here: when the rename, or the copy to another
// device, starts) stays where it is, and nothing appears at the target.
TEST_F(FileSystemTest, MoveIfUnchangedLeavesAFileSwappedInAtTheLastInstant) {
  const QString from = Path("src/a.jpg");
  WriteFile(from, "recorded");
  WriteFile(Path("src/other"), "swapped in");
  const tw::fs::FileIdentity recorded = tw::fs::IdentityOf(from);
  ASSERT_TRUE(recorded.isFile());
  {
    tw::fs::ScopedFaultHook hook([&](Operation op, const QString& path) {
      if (op == Operation::MoveRename && path == from && Exists(Path("src/other")))
        ::rename(QFile::encodeName(Path("src/other")).constData(), QFile::encodeName(from).constData());
      return 0;
    });
    const tw::fs::MoveResult result = tw::fs::MoveFileIfUnchanged(from, Path("dst/a.jpg"), recorded);
    EXPECT_EQ(result.outcome, MoveOutcome::Failed);
    EXPECT_EQ(result.error, ESTALE);
  }
  EXPECT_EQ(ReadFile(from), "swapped in");
  EXPECT_FALSE(Exists(Path("dst/a.jpg")));
  // The file it was recorded as moves; a link to it is never followed.
  WriteFile(Path("src/b.jpg"), "b");
  const tw::fs::FileIdentity b = tw::fs::IdentityOf(Path("src/b.jpg"));
  ASSERT_EQ(::symlink(QFile::encodeName(Path("src/b.jpg")).constData(),
                      QFile::encodeName(Path("src/link.jpg")).constData()), 0);
  EXPECT_FALSE(tw::fs::IdentityOf(Path("src/link.jpg")).isFile());
  EXPECT_EQ(tw::fs::MoveFileIfUnchanged(Path("src/link.jpg"), Path("dst/b.jpg"), b).error, ESTALE);
  EXPECT_EQ(tw::fs::MoveFileIfUnchanged(Path("src/b.jpg"), Path("dst/b.jpg"), b).outcome,
            MoveOutcome::Moved);
  EXPECT_EQ(ReadFile(Path("dst/b.jpg")), "b");
}

TEST_F(CrossDeviceMove, IfUnchangedCopiesOnlyTheRecordedFile) {
  const tw::fs::FileIdentity recorded = tw::fs::IdentityOf(from_);
  const QString other = other_->filePath(QStringLiteral("other"));
  WriteFile(other, "swapped in");
  {
    tw::fs::ScopedFaultHook hook([&](Operation op, const QString& path) {
      if (op == Operation::OpenSource && path == from_ && Exists(other))
        ::rename(QFile::encodeName(other).constData(), QFile::encodeName(from_).constData());
      return 0;
    });
    const tw::fs::MoveResult result = tw::fs::MoveFileIfUnchanged(from_, Path("dst/a.jpg"), recorded);
    EXPECT_EQ(result.outcome, MoveOutcome::Failed);
    EXPECT_EQ(result.error, ESTALE);
  }
  EXPECT_EQ(ReadFile(from_), "swapped in");
  EXPECT_EQ(Listing(Path("dst")), QStringList());
  // A link swapped in that leads to the recorded file itself (moved aside) is not followed:
  // neither the link nor the file is taken.
  {
    const QString aside = other_->filePath(QStringLiteral("aside"));
    const tw::fs::FileIdentity swapped = tw::fs::IdentityOf(from_);
    tw::fs::ScopedFaultHook hook([&](Operation op, const QString& path) {
      if (op == Operation::OpenSource && path == from_ && !Exists(aside)) {
        ::rename(QFile::encodeName(from_).constData(), QFile::encodeName(aside).constData());
        ::symlink(QFile::encodeName(aside).constData(), QFile::encodeName(from_).constData());
      }
      return 0;
    });
    const tw::fs::MoveResult result = tw::fs::MoveFileIfUnchanged(from_, Path("dst/a.jpg"), swapped);
    EXPECT_EQ(result.outcome, MoveOutcome::Failed);
    EXPECT_EQ(result.error, ESTALE);
    EXPECT_TRUE(QFileInfo(from_).isSymLink());
    EXPECT_EQ(ReadFile(aside), "swapped in");
    EXPECT_EQ(Listing(Path("dst")), QStringList());
    ASSERT_EQ(::unlink(QFile::encodeName(from_).constData()), 0);
    ASSERT_EQ(::rename(QFile::encodeName(aside).constData(), QFile::encodeName(from_).constData()), 0);
  }
  // Unchanged, it is copied with its date and its source removed.
  WriteFile(other, "moved");
  ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(from_).constData()), 0);
  const tw::fs::MoveResult moved =
      tw::fs::MoveFileIfUnchanged(from_, Path("dst/a.jpg"), tw::fs::IdentityOf(from_));
  EXPECT_EQ(moved.outcome, MoveOutcome::Moved) << moved.message.toStdString();
  EXPECT_EQ(ReadFile(Path("dst/a.jpg")), "moved");
  EXPECT_FALSE(Exists(from_));
}

TEST_F(CrossDeviceMove, FailedUnlinkKeepsBothAndSaysCopied) {
  tw::fs::ScopedFaultHook hook(FailNth(Operation::Unlink, 1, EROFS, from_));
  const tw::fs::MoveResult result = tw::fs::MoveFile(from_, Path("dst/a.jpg"));
  EXPECT_EQ(result.outcome, MoveOutcome::CopiedOnly);
  EXPECT_EQ(Hash(from_), Hash(Path("dst/a.jpg")));
}

TEST_F(CrossDeviceMove, KeepsTheUsersTagsAndRating) {
  if (!SetAttribute(from_, "user.xdg.tags", "holiday"))
    GTEST_SKIP() << "/dev/shm refuses user extended attributes";
  ASSERT_TRUE(SetAttribute(from_, "user.baloo.rating", "10"));
  const tw::fs::MoveResult result = tw::fs::MoveFile(from_, Path("dst/a.jpg"));
  ASSERT_EQ(result.outcome, MoveOutcome::Moved) << result.message.toStdString();
  EXPECT_EQ(Attribute(Path("dst/a.jpg"), "user.xdg.tags"), "holiday");
  EXPECT_EQ(Attribute(Path("dst/a.jpg"), "user.baloo.rating"), "10");
}

// Another program changes the source for real (an editor saving, a tag writer) after our copy
// and before its removal. The check must see that change itself, so the fault seam only gives
// the test that moment; it injects no failure. Whatever the change, no version is lost.
class CrossDeviceMoveOfChangedSource : public CrossDeviceMove,
                                       public ::testing::WithParamInterface<testfiles::Change> {
 protected:
  QByteArray NewData(qint64 oldSize) const {
    return GetParam() == testfiles::Change::Grow ? QByteArray("appended") : Pattern(oldSize, 77);
  }
};

QByteArray Sha256(const QByteArray& data) {
  return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

TEST_P(CrossDeviceMoveOfChangedSource, AfterTheCopyKeepsTheSourceBesideTheCopy) {
  const QByteArray old = ReadFile(from_);
  const QByteArray data = NewData(old.size());
  tw::fs::ScopedFaultHook hook([&](Operation op, const QString& path) {
    if (op == Operation::SourceCheck && path == from_)
      testfiles::ChangeBehindOurBack(from_, GetParam(), data);
    return 0;
  });
  const tw::fs::MoveResult result = tw::fs::MoveFile(from_, Path("dst/a.jpg"));
  EXPECT_EQ(result.outcome, MoveOutcome::CopiedOnly) << result.message.toStdString();
  EXPECT_EQ(result.error, EBUSY);
  EXPECT_TRUE(result.message.contains(QLatin1String("changed"))) << result.message.toStdString();
  EXPECT_EQ(Hash(from_), Sha256(testfiles::ContentAfter(GetParam(), old, data)));
  EXPECT_EQ(Hash(Path("dst/a.jpg")), Sha256(old));
  EXPECT_EQ(Listing(Path("dst")), QStringList{"a.jpg"});
}

TEST_P(CrossDeviceMoveOfChangedSource, WhileItIsCopiedFailsAndLeavesNoCopy) {
  const QByteArray old = ReadFile(from_);
  const QByteArray data = NewData(old.size());
  const QString to = Path("dst/a.jpg");
  tw::fs::ScopedFaultHook hook(
      [&, calls = 0](Operation op, const QString& path) mutable {
        if (op == Operation::Write && path == to && ++calls == 2)  // after the first MiB
          testfiles::ChangeBehindOurBack(from_, GetParam(), data);
        return 0;
      });
  const tw::fs::MoveResult result = tw::fs::MoveFile(from_, to);
  EXPECT_EQ(result.outcome, MoveOutcome::Failed) << result.message.toStdString();
  EXPECT_EQ(result.error, EBUSY);
  EXPECT_EQ(Hash(from_), Sha256(testfiles::ContentAfter(GetParam(), old, data)));
  EXPECT_TRUE(Listing(Path("dst")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    RealChanges, CrossDeviceMoveOfChangedSource,
    ::testing::Values(testfiles::Change::RewriteInPlace,
                      testfiles::Change::RewriteInPlaceKeepingTime,
                      testfiles::Change::ReplaceByRename, testfiles::Change::Grow),
    [](const auto& info) {
      switch (info.param) {
        case testfiles::Change::RewriteInPlace: return std::string("RewrittenInPlace");
        case testfiles::Change::RewriteInPlaceKeepingTime: return std::string("RewrittenTimeKept");
        case testfiles::Change::ReplaceByRename: return std::string("ReplacedByRename");
        case testfiles::Change::Grow: return std::string("Grown");
      }
      return std::string();
    });

// ---- ReplaceInPlace ------------------------------------------------------------------------

TEST_F(FileSystemTest, ReplaceInPlaceRewritesAndKeepsModeAndOptionallyTheTime) {
  const QString path = Path("src/a.jpg");
  for (const bool keepTime : {false, true}) {
    WriteFile(path, "old content");
    SetModeAndTimes(path);
    const struct stat before = Stat(path);
    tw::fs::ReplaceOptions options;
    options.keepModificationTime = keepTime;

    const tw::fs::Result result = tw::fs::ReplaceInPlace(
        path, [](QFile& temp) { return temp.write("new content, longer") > 0; }, options);

    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(ReadFile(path), "new content, longer");
    const struct stat after = Stat(path);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_mtim.tv_sec == before.st_mtim.tv_sec, keepTime);
    EXPECT_EQ(Listing(Path("src")), QStringList{"a.jpg"});
  }
}

struct ReplaceFault {
  const char* name;
  Operation operation;  // the failing step; OpenSource stands for "the writer fails"
  int error;
};

class ReplaceInPlaceFault : public FileSystemTest,
                            public ::testing::WithParamInterface<ReplaceFault> {};

TEST_P(ReplaceInPlaceFault, LeavesTheOriginalByteForByte) {
  const ReplaceFault& fault = GetParam();
  const QString path = Path("src/a.jpg");
  WriteFile(path, Pattern(300000));
  SetModeAndTimes(path);
  const QByteArray hash = Hash(path);
  const struct stat before = Stat(path);
  const bool writerFails = fault.operation == Operation::OpenSource;
  tw::fs::ScopedFaultHook hook(writerFails ? tw::fs::FaultHook{}
                                           : FailNth(fault.operation, 1, fault.error));
  tw::fs::ReplaceOptions options;
  options.keepModificationTime = true;

  const tw::fs::Result result = tw::fs::ReplaceInPlace(
      path,
      [&](QFile& temp) {
        temp.write(Pattern(1000, 2));  // half-written new content
        return !writerFails;
      },
      options);

  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.error, writerFails ? ECANCELED : fault.error);
  EXPECT_EQ(Hash(path), hash);
  ExpectSameModeAndMtime(Stat(path), before);
  EXPECT_EQ(Listing(Path("src")), QStringList{"a.jpg"});
}

INSTANTIATE_TEST_SUITE_P(EveryStep, ReplaceInPlaceFault,
                         ::testing::Values(ReplaceFault{"WriterFails", Operation::OpenSource, 0},
                                           ReplaceFault{"CreateTemp", Operation::OpenTarget,
                                                        ENOSPC},
                                           ReplaceFault{"SetMode", Operation::SetMode, EPERM},
                                           ReplaceFault{"SetTimes", Operation::SetTimes, EPERM},
                                           ReplaceFault{"Fsync", Operation::Fsync, EIO},
                                           ReplaceFault{"Rename", Operation::Rename, EBUSY}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileSystemTest, ReplaceInPlaceWriterThatThrowsLeavesNoTemporary) {
  const QString path = Path("src/a.jpg");
  WriteFile(path, "original");
  EXPECT_THROW(tw::fs::ReplaceInPlace(path,
                                      [](QFile& temp) -> bool {
                                        temp.write("partial");
                                        throw std::runtime_error("encoder failed");
                                      }),
               std::runtime_error);
  EXPECT_EQ(ReadFile(path), "original");
  EXPECT_EQ(Listing(Path("src")), QStringList{"a.jpg"});
}

TEST_F(FileSystemTest, ReplaceInPlaceThroughASymbolicLinkRewritesItsTarget) {
  WriteFile(Path("dst/real.jpg"), "old");
  ASSERT_EQ(::symlink(QFile::encodeName(Path("dst/real.jpg")).constData(),
                      QFile::encodeName(Path("src/link.jpg")).constData()),
            0);
  ASSERT_TRUE(tw::fs::ReplaceInPlace(Path("src/link.jpg"), [](QFile& f) {
                return f.write("new") == 3;
              }).ok());
  EXPECT_TRUE(S_ISLNK(Stat(Path("src/link.jpg")).st_mode));
  EXPECT_EQ(ReadFile(Path("dst/real.jpg")), "new");
  EXPECT_EQ(Listing(Path("dst")), QStringList{"real.jpg"});
  EXPECT_EQ(tw::fs::ReplaceInPlace(Path("src/none.jpg"), [](QFile&) { return true; }).error,
            ENOENT);
}

// Editors that work on a file by name: a private writable copy, then the commit.
TEST_F(FileSystemTest, TemporaryCopyIsEditableAndCommitsOverTheOriginal) {
  const QString path = Path("src/a.jpg");
  WriteFile(path, "original");
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);  // a mode of its own

  QString temp;
  ASSERT_TRUE(tw::fs::CopyToTempBeside(path, temp).ok());
  EXPECT_EQ(ReadFile(temp), "original");
  EXPECT_EQ(Stat(temp).st_mode & 0777, 0600u);
  WriteFile(temp, "edited");
  ASSERT_TRUE(tw::fs::CommitReplacement(temp, path).ok());
  EXPECT_EQ(ReadFile(path), "edited");
  EXPECT_EQ(Stat(path).st_mode & 0777, 0640u);
  EXPECT_EQ(Listing(Path("src")), QStringList{"a.jpg"});

  ASSERT_TRUE(tw::fs::CopyToTempBeside(path, temp).ok());
  WriteFile(temp, "second edit");
  {
    tw::fs::ScopedFaultHook hook(FailNth(Operation::Fsync, 1, EIO));
    EXPECT_EQ(tw::fs::CommitReplacement(temp, path).error, EIO);
  }
  EXPECT_EQ(ReadFile(path), "edited");
  EXPECT_EQ(Listing(Path("src")), QStringList{"a.jpg"});

  // A read-only original is its user's "do not change": not replaced, as root neither.
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
  ASSERT_TRUE(tw::fs::CopyToTempBeside(path, temp).ok());
  WriteFile(temp, "third edit");
  const tw::fs::Result refused = tw::fs::CommitReplacement(temp, path);
  EXPECT_EQ(refused.error, EACCES);
  EXPECT_TRUE(refused.message.contains(QStringLiteral("read-only"))) << refused.message.toStdString();
  EXPECT_EQ(ReadFile(path), "edited");
  EXPECT_EQ(Listing(Path("src")), QStringList{"a.jpg"});
}

// ---- Extended attributes: desktop tags and ratings ------------------------------------------

// One way a new inode takes a file's place: it is given the source and a free target in
// the destination folder and returns the path of the result (the source itself for a rewrite).
struct AttributeCase {
  const char* name;
  bool rewrite;
  std::function<QString(const QString& source, const QString& target)> run;
};

const AttributeCase kAttributeCases[] = {
    {"Copy", false,
     [](const QString& source, const QString& target) {
       EXPECT_TRUE(tw::fs::CopyNoReplace(source, target).ok());
       return target;
     }},
    {"MoveAcrossDevices", false,  // the test's hook refuses the rename with EXDEV
     [](const QString& source, const QString& target) {
       EXPECT_EQ(tw::fs::MoveFile(source, target).outcome, MoveOutcome::Moved);
       return target;
     }},
    {"Batch", false,
     [](const QString& source, const QString& target) {
       tw::fs::CopyBatch batch;
       tw::fs::Result added;
       const int ticket = batch.Add(source, target, added);
       EXPECT_GE(ticket, 0);
       batch.Sync();
       EXPECT_TRUE(batch.Place(ticket, target).ok());
       batch.SyncFolders();
       EXPECT_TRUE(batch.ResultOf(ticket).ok());
       return target;
     }},
    {"ReplaceInPlace", true,
     [](const QString& source, const QString&) {
       EXPECT_TRUE(tw::fs::ReplaceInPlace(source, [](QFile& temp) {
                     return temp.write("rotated") == 7;
                   }).ok());
       return source;
     }},
    {"EditedCopy", true,
     [](const QString& source, const QString&) {
       QString temp;
       EXPECT_TRUE(tw::fs::CopyToTempBeside(source, temp).ok());
       WriteFile(temp, "rotated");
       EXPECT_TRUE(tw::fs::CommitReplacement(temp, source).ok());
       return source;
     }},
    {"NewFileWrittenByALibrary", true,  // the rewrite takes them from the original, not the temporary
     [](const QString& source, const QString&) {
       QString temp;
       EXPECT_TRUE(tw::fs::CreateTempBeside(source, temp).ok());
       WriteFile(temp, "rotated");
       EXPECT_TRUE(tw::fs::CommitReplacement(temp, source).ok());
       return source;
     }},
};

// Param: the case, and whether the source's attributes can be read (when not, the operation
// must still succeed, only without them).
class UserAttributes : public FileSystemTest,
                       public ::testing::WithParamInterface<std::tuple<AttributeCase, bool>> {};

TEST_P(UserAttributes, FollowTheFileOrNeverStopIt) {
  const auto& [operation, readable] = GetParam();
  const QString source = Path("src/a.jpg"), target = Path("dst/a.jpg");
  WriteFile(source, "picture");
  if (!SetAttribute(source, "user.xdg.tags", "holiday,beach"))
    GTEST_SKIP() << "the temporary folder refuses user extended attributes";
  ASSERT_TRUE(SetAttribute(source, "user.baloo.rating", "8"));
  const QByteArray bigValue(4000, 'c');  // a long comment: values are not cut short
  ASSERT_TRUE(SetAttribute(source, "user.xdg.comment", bigValue));
  const bool rewrite = operation.rewrite;
  tw::fs::ScopedFaultHook hook([readable = readable](Operation op, const QString&) {
    if (op == Operation::MoveRename) return EXDEV;
    return op == Operation::CopyAttributes && !readable ? EIO : 0;
  });
  const QString result = operation.run(source, target);
  EXPECT_EQ(ReadFile(result), rewrite ? QByteArray("rotated") : QByteArray("picture"));
  EXPECT_EQ(Attribute(result, "user.xdg.tags"), readable ? "holiday,beach" : "<absent>");
  EXPECT_EQ(Attribute(result, "user.baloo.rating"), readable ? "8" : "<absent>");
  EXPECT_EQ(Attribute(result, "user.xdg.comment"), readable ? bigValue : QByteArray("<absent>"));
  EXPECT_EQ(Listing(Path("dst")), rewrite ? QStringList{} : QStringList{"a.jpg"});
  EXPECT_EQ(Listing(Path("src")), rewrite || operation.name != std::string("MoveAcrossDevices")
                                      ? QStringList{"a.jpg"}
                                      : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(EveryNewInode, UserAttributes,
                         ::testing::Combine(::testing::ValuesIn(kAttributeCases),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Readable" : "Unreadable");
                         });

// ---- New files (device fetches, conversions) -----------------------------------------------

TEST_F(FileSystemTest, NewFileAppearsCompleteWithAnOrdinaryMode) {
  const QString to = Path("dst/fetched.jpg");
  const QByteArray data = Pattern(5000);
  const tw::fs::Result result = tw::fs::WriteNewFile(
      to, [&](QFile& temp) { return temp.write(data) == data.size(); }, data.size());
  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  EXPECT_EQ(ReadFile(to), data);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(Stat(to).st_mode & 0777, 0666u & ~mask);
  EXPECT_EQ(Listing(Path("dst")), QStringList{"fetched.jpg"});
}

TEST_F(FileSystemTest, NewFileNeverReplacesAnotherEvenOneThatAppearsMeanwhile) {
  const QString to = Path("dst/a.jpg");
  WriteFile(to, "there first");
  EXPECT_EQ(tw::fs::WriteNewFile(to, [](QFile&) { return true; }).error, EEXIST);

  const QString other = Path("dst/b.jpg");
  const tw::fs::Result result = tw::fs::WriteNewFile(other, [&](QFile& temp) {
    WriteFile(other, "someone else's");  // the name is taken while we write
    return temp.write("ours") == 4;
  });
  EXPECT_EQ(result.error, EEXIST);
  EXPECT_EQ(ReadFile(to), "there first");
  EXPECT_EQ(ReadFile(other), "someone else's");
  EXPECT_EQ(Listing(Path("dst")), (QStringList{"a.jpg", "b.jpg"}));
}

class NewFileFault : public FileSystemTest, public ::testing::WithParamInterface<ReplaceFault> {};

// A device picture is deleted from the camera only when this succeeded: every failure must
// say so and leave no file that could pass for the picture.
TEST_P(NewFileFault, LeavesNoFileBehind) {
  const ReplaceFault& fault = GetParam();
  const bool writerFails = fault.operation == Operation::OpenSource;
  tw::fs::ScopedFaultHook hook(writerFails ? tw::fs::FaultHook{}
                                           : FailNth(fault.operation, 1, fault.error));
  const tw::fs::Result result = tw::fs::WriteNewFile(
      Path("dst/new.jpg"),
      [&](QFile& temp) { return temp.write(Pattern(4096)) == 4096 && !writerFails; }, 4096);
  EXPECT_EQ(result.error, writerFails ? ECANCELED : fault.error);
  EXPECT_TRUE(Listing(Path("dst")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, NewFileFault,
    ::testing::Values(ReplaceFault{"WriterFails", Operation::OpenSource, 0},
                      ReplaceFault{"CreateTemp", Operation::OpenTarget, ENOSPC},
                      ReplaceFault{"SizeCheck", Operation::SizeCheck, EIO},
                      ReplaceFault{"Fsync", Operation::Fsync, EIO},
                      ReplaceFault{"Rename", Operation::Rename, EIO},
                      ReplaceFault{"FsyncFolder", Operation::FsyncFolder, EIO}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileSystemTest, NewFileOfTheWrongSizeIsRefused) {
  QString temp;
  ASSERT_TRUE(tw::fs::CreateTempBeside(Path("dst/new.jpg"), temp).ok());
  WriteFile(temp, "short");
  EXPECT_EQ(tw::fs::CommitNewFile(temp, Path("dst/new.jpg"), 4096).error, EIO);
  EXPECT_TRUE(Listing(Path("dst")).isEmpty());
}

// ---- MoveToTrash ---------------------------------------------------------------------------

TEST_F(FileSystemTest, TrashTakesTheFileIntoTheUsersTrash) {
  SandboxHome home(dir_.path());
  const QString path = Path("src/a.jpg");
  WriteFile(path, "photo");

  QString inTrash;
  const tw::fs::Result result = tw::fs::MoveToTrash(path, &inTrash);

  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(inTrash, home.TrashedFile("a.jpg"));
  EXPECT_EQ(ReadFile(home.TrashedFile("a.jpg")), "photo");
  EXPECT_TRUE(Exists(home.TrashInfo("a.jpg")));
}

TEST_F(FileSystemTest, FileTheTrashRefusesStaysAndIsReported) {
  SandboxHome home(dir_.path());
  const QString path = Path("src/a.jpg");
  WriteFile(path, "photo");
  tw::fs::ScopedFaultHook hook(FailNth(Operation::Trash, 1, EXDEV));

  const tw::fs::Result result = tw::fs::MoveToTrash(path);

  EXPECT_EQ(result.error, EXDEV);
  EXPECT_TRUE(result.message.contains(path));
  EXPECT_EQ(ReadFile(path), "photo");
  EXPECT_EQ(tw::fs::MoveToTrash(Path("src/none.jpg")).error, ENOENT);
}

// A home trash that cannot be made (something else stands where one of its folders belongs):
// the file stays exactly where it is, and nothing lands in the current folder.
TEST_F(FileSystemTest, AHomeTrashThatCannotBeMadeLeavesTheFileInPlace) {
  SandboxHome home(dir_.path());
  struct Row {
    const char* Blocked;  // below $XDG_DATA_HOME, a plain file
  } const rows[] = {{"Trash"}, {"Trash/files"}, {"Trash/info"}};
  for (const Row& row : rows) {
    QDir(home.Data()).removeRecursively();
    QDir().mkpath(home.Data() + "/Trash");
    const QString blocked = home.Data() + "/" + row.Blocked;
    QDir(blocked).removeRecursively();
    WriteFile(blocked, "in the way");
    const QString path = Path("src/a.jpg");
    WriteFile(path, "photo");
    const QStringList cwdBefore = QDir::current().entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

    const tw::fs::Result result = tw::fs::MoveToTrash(path);

    EXPECT_FALSE(result.ok()) << row.Blocked;
    EXPECT_TRUE(result.message.contains(path)) << result.message.toStdString();
    EXPECT_EQ(ReadFile(path), "photo") << row.Blocked;
    EXPECT_EQ(QDir::current().entryList(QDir::NoDotAndDotDot | QDir::AllEntries), cwdBefore)
        << row.Blocked;
  }
}

}  // namespace
