// A batch of copies must keep, for every file, the promise of a single safe copy: no target
// name before its content is on disk, nothing left behind by a failure, sources never touched.
// Every step is failed in turn through the layer's fault seam.
#include "platform/copy_batch.h"

#include <gtest/gtest.h>

#include "common/file_bytes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using tw::fs::Operation;

constexpr qint64 kMiB = 1 << 20;

QByteArray Pattern(qint64 size, int seed) {
  QByteArray data(size, Qt::Uninitialized);
  quint32 x = 2463534242u + quint32(seed) * 2654435761u;
  for (qint64 i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    data[i] = char(x);
  }
  return data;
}

QByteArray ReadFile(const QString& path) { return testfiles::ReadOrEmpty(path); }
QByteArray Hash(const QString& path) { return testfiles::Sha256Hex(path); }
QByteArray Sha256(const QByteArray& data) {
  return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

struct stat Stat(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return st;
}

// Every file under `root` (hidden ones included), relative, sorted.
QStringList FilesUnder(const QString& root) {
  QStringList files;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
  files.sort();
  return files;
}

// Four pictures of 2.5 MiB (three chunks each) to be copied into two folders, two each.
class CopyBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir().mkpath(Path("src")));
    ASSERT_TRUE(QDir().mkpath(Path("dst/a")));
    ASSERT_TRUE(QDir().mkpath(Path("dst/b")));
    for (int i = 0; i < 4; ++i) {
      const QString from = Path(QStringLiteral("src/p%1.jpg").arg(i));
      QFile file(from);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      ASSERT_EQ(file.write(Pattern(2 * kMiB + kMiB / 2, i)), 2 * kMiB + kMiB / 2);
      file.close();
      ASSERT_EQ(::chmod(QFile::encodeName(from).constData(), 0640), 0);
      const struct timespec times[2] = {{1262304000, 987654321}, {1262390405 + i, 123456789}};
      ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(from).constData(), times, 0), 0);
      sources_ << from;
      targets_ << Path(QStringLiteral("dst/%1/p%2.jpg").arg(i < 2 ? "a" : "b").arg(i));
      hashes_ << Hash(from);
    }
  }
  void TearDown() override { tw::fs::SetFaultHook({}); }
  QString Path(const QString& name) const { return dir_.filePath(name); }

  // The sources are byte for byte, mode and time as they were, and nothing else is there.
  void ExpectSourcesIntact() const {
    EXPECT_EQ(FilesUnder(Path("src")), (QStringList{"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg"}));
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Hash(sources_[i]), hashes_[i]);
      EXPECT_EQ(Stat(sources_[i]).st_mode & 07777, 0640u);
      EXPECT_EQ(Stat(sources_[i]).st_mtim.tv_sec, 1262390405 + i);
    }
  }

  QTemporaryDir dir_;
  QStringList sources_, targets_;
  QList<QByteArray> hashes_;
};

TEST_F(CopyBatchTest, NamesAppearOnlyAfterTheSyncAndKeepBytesModeAndTimes) {
  tw::fs::CopyBatch batch;
  std::vector<int> tickets;
  for (int i = 0; i < 4; ++i) {
    tw::fs::Result added;
    tickets.push_back(batch.Add(sources_[i], targets_[i], added));
    ASSERT_GE(tickets.back(), 0) << added.message.toStdString();
  }
  // Copied but not synced: no copy counts yet (asking waits for the copying threads), only
  // hidden temporaries exist, and no target name may be given.
  EXPECT_EQ(batch.ResultOf(tickets[0]).error, EINPROGRESS);
  for (const QString& file : FilesUnder(Path("dst"))) EXPECT_TRUE(file.section('/', 1).startsWith('.'));
  EXPECT_EQ(FilesUnder(Path("dst")).size(), 4);
  EXPECT_EQ(batch.Place(tickets[0], targets_[0]).error, EINVAL);

  batch.Sync();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(batch.Place(tickets[i], targets_[i]).ok());
  batch.SyncFolders();

  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(batch.ResultOf(tickets[i]).ok());
    EXPECT_EQ(batch.TargetOf(tickets[i]), targets_[i]);
    EXPECT_EQ(Hash(targets_[i]), hashes_[i]);
    EXPECT_EQ(Stat(targets_[i]).st_mode & 07777, 0640u);
    EXPECT_EQ(Stat(targets_[i]).st_mtim.tv_sec, Stat(sources_[i]).st_mtim.tv_sec);
    EXPECT_EQ(Stat(targets_[i]).st_mtim.tv_nsec, Stat(sources_[i]).st_mtim.tv_nsec);
  }
  batch.Clear();  // placed copies are the user's now
  EXPECT_EQ(FilesUnder(Path("dst")), (QStringList{"a/p0.jpg", "a/p1.jpg", "b/p2.jpg", "b/p3.jpg"}));
  ExpectSourcesIntact();
}

TEST_F(CopyBatchTest, ATakenNameKeepsTheCopyForAnotherNameAndNeverReplaces) {
  QFile taken(targets_[0]);
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.write("someone else's");
  taken.close();
  tw::fs::CopyBatch batch;
  tw::fs::Result added;
  EXPECT_EQ(batch.Add(sources_[0], targets_[0], added), -1);  // refused before copying
  EXPECT_EQ(added.error, EEXIST);

  const int first = batch.Add(sources_[1], targets_[1], added);
  const int second = batch.Add(sources_[2], targets_[1], added);  // the same free name
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  batch.Sync();
  EXPECT_TRUE(batch.Place(first, targets_[1]).ok());
  EXPECT_EQ(batch.Place(second, targets_[1]).error, EEXIST);
  const QString other = Path("dst/a/p1_1.jpg");
  EXPECT_TRUE(batch.Place(second, other).ok());
  batch.SyncFolders();

  EXPECT_EQ(ReadFile(targets_[0]), "someone else's");
  EXPECT_EQ(Hash(targets_[1]), hashes_[1]);
  EXPECT_EQ(Hash(other), hashes_[2]);
  EXPECT_EQ(batch.TargetOf(second), other);
  batch.Clear();
  EXPECT_EQ(FilesUnder(Path("dst")), (QStringList{"a/p0.jpg", "a/p1.jpg", "a/p1_1.jpg"}));
  ExpectSourcesIntact();
}

TEST_F(CopyBatchTest, CopiesNotPlacedAreRemovedByDropClearAndTheEndOfTheBatch) {
  {
    tw::fs::CopyBatch batch;
    tw::fs::Result added;
    const int dropped = batch.Add(sources_[0], targets_[0], added);
    const int kept = batch.Add(sources_[1], targets_[1], added);
    batch.Add(sources_[2], targets_[2], added);
    ASSERT_GE(dropped, 0);
    batch.Drop(dropped);  // before its sync
    EXPECT_FALSE(batch.ResultOf(dropped).ok());
    batch.Sync();
    batch.Drop(kept);  // after its sync, before its name
    EXPECT_FALSE(batch.Place(kept, targets_[1]).ok());
    EXPECT_EQ(FilesUnder(Path("dst")).size(), 1);  // the synced temporary of the third
    // The job stops here (an abort, an exception): the batch goes out of scope.
  }
  EXPECT_TRUE(FilesUnder(Path("dst")).isEmpty()) << FilesUnder(Path("dst")).join(' ').toStdString();
  ExpectSourcesIntact();
}

// A move through the batch removes each source only once its copy is final and matches it;
// a source that cannot be removed stays beside its copy (CopiedOnly).
TEST_F(CopyBatchTest, MovesRemoveTheSourceOnlyAfterTheCopyIsFinal) {
  tw::fs::ScopedFaultHook hook([&](Operation operation, const QString& path) {
    if (operation == Operation::Unlink && path == sources_[1]) return EROFS;
    if (operation == Operation::SizeCheck && path == targets_[2]) return EIO;
    // The first folder cannot be synced: the copies there do not count, so their sources stay.
    if (operation == Operation::FsyncFolder && path == Path("dst/b")) return EIO;
    return 0;
  });
  tw::fs::CopyBatch batch;
  std::vector<int> tickets;
  for (int i = 0; i < 4; ++i) {
    tw::fs::Result added;
    tickets.push_back(batch.AddMove(sources_[i], targets_[i], added));
    ASSERT_GE(tickets.back(), 0) << added.message.toStdString();
  }
  batch.Sync();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(batch.Place(tickets[i], targets_[i]).ok());
  // Placed, not yet final: no source may go, not even when asked, and no copy counts yet.
  batch.FinishMoves();
  EXPECT_EQ(FilesUnder(Path("src")).size(), 4);
  EXPECT_EQ(batch.ResultOf(tickets[0]).error, EINPROGRESS);
  batch.SyncFolders();
  EXPECT_EQ(FilesUnder(Path("src")).size(), 4);
  batch.FinishMoves();

  EXPECT_EQ(batch.MoveResultOf(tickets[0]).outcome, tw::fs::MoveOutcome::Moved);
  EXPECT_EQ(batch.MoveResultOf(tickets[1]).outcome, tw::fs::MoveOutcome::CopiedOnly);
  EXPECT_EQ(batch.MoveResultOf(tickets[1]).error, EROFS);
  EXPECT_EQ(batch.MoveResultOf(tickets[2]).outcome, tw::fs::MoveOutcome::Failed);
  EXPECT_EQ(batch.MoveResultOf(tickets[3]).outcome, tw::fs::MoveOutcome::Failed);
  EXPECT_EQ(batch.MoveResultOf(tickets[3]).error, EIO);
  batch.Clear();
  EXPECT_EQ(FilesUnder(Path("src")), (QStringList{"p1.jpg", "p2.jpg", "p3.jpg"}));
  EXPECT_EQ(FilesUnder(Path("dst")), (QStringList{"a/p0.jpg", "a/p1.jpg"}));
  for (int i = 1; i < 4; ++i) EXPECT_EQ(Hash(sources_[i]), hashes_[i]);
  EXPECT_EQ(Hash(targets_[0]), hashes_[0]);
  EXPECT_EQ(Hash(targets_[1]), hashes_[1]);
}

// Another program puts a file of the same size at a placed copy's name before the move's check:
// the check must see that the name no longer holds our copy, leave that file and keep the source.
TEST_F(CopyBatchTest, MoveWhoseTargetWasReplacedKeepsTheSourceAndTheOtherFile) {
  const QByteArray foreign = Pattern(2 * kMiB + kMiB / 2, 99);
  tw::fs::ScopedFaultHook hook([&](Operation operation, const QString& path) {
    if (operation != Operation::SizeCheck || path != targets_[0]) return 0;
    const QString other = Path("dst/a/other-program.tmp");
    QFile file(other);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(foreign), foreign.size());
    file.close();
    EXPECT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()),
              0);
    return 0;
  });
  tw::fs::CopyBatch batch;
  tw::fs::Result added;
  const int ticket = batch.AddMove(sources_[0], targets_[0], added);
  ASSERT_GE(ticket, 0) << added.message.toStdString();
  batch.Sync();
  ASSERT_TRUE(batch.Place(ticket, targets_[0]).ok());
  batch.SyncFolders();
  batch.FinishMoves();
  EXPECT_EQ(batch.MoveResultOf(ticket).outcome, tw::fs::MoveOutcome::Failed);
  EXPECT_EQ(batch.MoveResultOf(ticket).error, EEXIST);
  batch.Clear();
  EXPECT_EQ(ReadFile(targets_[0]), foreign);
  EXPECT_EQ(FilesUnder(Path("dst")), QStringList{"a/p0.jpg"});
  ExpectSourcesIntact();
}

// Other programs really change three of the four sources between their copies and their
// removal, each in its own way (the fault seam only gives the test that moment). The batch must
// see each change itself and keep those sources beside the copies of their old content; the
// unchanged one is moved. A source changed while it is copied gets no copy at all.
TEST_F(CopyBatchTest, MovesKeepEverySourceThatReallyChanged) {
  using testfiles::Change;
  const Change changes[4] = {Change::RewriteInPlaceKeepingTime, Change::ReplaceByRename,
                             Change::RewriteInPlace, Change::Grow};
  QList<QByteArray> old, data;
  for (int i = 0; i < 4; ++i) {
    old << ReadFile(sources_[i]);
    data << (changes[i] == Change::Grow ? QByteArray("appended") : Pattern(old[i].size(), 50 + i));
  }
  // Source 0 changes after its copy, 1 and 2 too, 3 while it is being copied (its second MiB).
  tw::fs::ScopedFaultHook hook([&, writes = std::make_shared<std::atomic<int>>(0)](
                                   Operation operation, const QString& path) {
    for (int i = 0; i < 3; ++i)
      if (operation == Operation::SourceCheck && path == sources_[i])
        testfiles::ChangeBehindOurBack(sources_[i], changes[i], data[i]);
    if (operation == Operation::Write && path == targets_[3] && ++*writes == 2)
      testfiles::ChangeBehindOurBack(sources_[3], changes[3], data[3]);
    return 0;
  });
  const QString unchanged = Path("src/p4.jpg"), unchangedTarget = Path("dst/b/p4.jpg");
  testfiles::Write(unchanged, Pattern(kMiB + 3, 4));
  const QByteArray unchangedHash = Hash(unchanged);

  tw::fs::CopyBatch batch;
  std::vector<int> tickets;
  for (int i = 0; i < 5; ++i) {
    tw::fs::Result added;
    tickets.push_back(batch.AddMove(i < 4 ? sources_[i] : unchanged,
                                    i < 4 ? targets_[i] : unchangedTarget, added));
    ASSERT_GE(tickets.back(), 0) << added.message.toStdString();
  }
  batch.Sync();
  for (int i = 0; i < 5; ++i) batch.Place(tickets[i], i < 4 ? targets_[i] : unchangedTarget);
  batch.SyncFolders();
  batch.FinishMoves();

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const tw::fs::MoveResult moved = batch.MoveResultOf(tickets[i]);
    EXPECT_EQ(moved.outcome, tw::fs::MoveOutcome::CopiedOnly) << moved.message.toStdString();
    EXPECT_EQ(moved.error, EBUSY);
    EXPECT_EQ(Hash(sources_[i]), Sha256(testfiles::ContentAfter(changes[i], old[i], data[i])));
    EXPECT_EQ(Hash(targets_[i]), hashes_[i]);
  }
  EXPECT_EQ(batch.MoveResultOf(tickets[3]).outcome, tw::fs::MoveOutcome::Failed);
  EXPECT_EQ(batch.MoveResultOf(tickets[3]).error, EBUSY);
  EXPECT_EQ(Hash(sources_[3]), Sha256(old[3] + data[3]));
  EXPECT_EQ(batch.MoveResultOf(tickets[4]).outcome, tw::fs::MoveOutcome::Moved);
  EXPECT_EQ(Hash(unchangedTarget), unchangedHash);
  batch.Clear();
  EXPECT_EQ(FilesUnder(Path("src")), (QStringList{"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg"}));
  EXPECT_EQ(FilesUnder(Path("dst")),
            (QStringList{"a/p0.jpg", "a/p1.jpg", "b/p2.jpg", "b/p4.jpg"}));
}

struct BatchFault {
  const char* name;
  Operation operation;
  int file;  // the step fails only for this copy's source or target (-1: for any path)
  int nth;   // which call of that step (for that path) fails
  int error;
  std::vector<int> failed;  // the copies that must fail (the others must succeed)
};

class CopyBatchFault : public CopyBatchTest, public ::testing::WithParamInterface<BatchFault> {};

// Each step failed in turn: exactly the copies it hits fail, each with the step's error and
// without a trace in the destination; every other copy is whole; the sources never change.
TEST_P(CopyBatchFault, FailsOnlyTheCopiesItHitsAndLeavesNoTemporary) {
  const BatchFault& fault = GetParam();
  // Copies are made on several threads, so a step is failed for one file by its path; only
  // the batch's own steps (sync, rename, folder sync) run in a fixed order on this thread.
  auto calls = std::make_shared<int>(0);
  const QString onlyPath = fault.file < 0 ? QString()
                           : fault.operation == Operation::OpenSource ? sources_[fault.file]
                                                                      : targets_[fault.file];
  tw::fs::ScopedFaultHook hook([=](Operation operation, const QString& path) {
    if (operation != fault.operation || (!onlyPath.isEmpty() && path != onlyPath)) return 0;
    return ++*calls == fault.nth ? fault.error : 0;
  });
  tw::fs::CopyBatch batch;
  std::vector<int> tickets;
  std::vector<tw::fs::Result> results(4);
  for (int i = 0; i < 4; ++i) tickets.push_back(batch.Add(sources_[i], targets_[i], results[i]));
  batch.Sync();
  for (int i = 0; i < 4; ++i)
    if (tickets[i] >= 0) batch.Place(tickets[i], targets_[i]);
  batch.SyncFolders();
  for (int i = 0; i < 4; ++i)
    if (tickets[i] >= 0) results[i] = batch.ResultOf(tickets[i]);
  batch.Clear();

  QStringList expected;
  for (int i = 0; i < 4; ++i) {
    const bool fails = std::find(fault.failed.begin(), fault.failed.end(), i) != fault.failed.end();
    SCOPED_TRACE(i);
    if (fails) {
      EXPECT_EQ(results[i].error, fault.error);
      EXPECT_TRUE(results[i].message.contains(targets_[i])) << results[i].message.toStdString();
    } else {
      EXPECT_TRUE(results[i].ok()) << results[i].message.toStdString();
      EXPECT_EQ(Hash(targets_[i]), hashes_[i]);
      expected << QDir(Path("dst")).relativeFilePath(targets_[i]);
    }
  }
  EXPECT_EQ(FilesUnder(Path("dst")), expected);  // no partial target, no temporary
  ExpectSourcesIntact();
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, CopyBatchFault,
    ::testing::Values(
        BatchFault{"OpenSource", Operation::OpenSource, 1, 1, EACCES, {1}},
        BatchFault{"OpenTarget", Operation::OpenTarget, 2, 1, ENOSPC, {2}},
        BatchFault{"FirstWrite", Operation::Write, 0, 1, EIO, {0}},
        BatchFault{"WriteAfterTwoMiB", Operation::Write, 1, 3, ENOSPC, {1}},
        BatchFault{"SetMode", Operation::SetMode, 3, 1, EPERM, {3}},
        BatchFault{"SetTimes", Operation::SetTimes, 1, 1, EPERM, {1}},
        BatchFault{"SyncFs", Operation::SyncFs, -1, 1, EIO, {0, 1, 2, 3}},
        BatchFault{"Fsync", Operation::Fsync, -1, 2, EIO, {1}},
        BatchFault{"Rename", Operation::Rename, -1, 3, EIO, {2}},
        BatchFault{"Renameat2", Operation::Renameat2, -1, 1, EROFS, {0}},
        BatchFault{"FsyncFolder", Operation::FsyncFolder, -1, 1, EIO, {0, 1}},
        BatchFault{"FsyncSecondFolder", Operation::FsyncFolder, -1, 2, EIO, {2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
