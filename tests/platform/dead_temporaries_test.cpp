// A job killed in the middle (kill -9, a power cut of the session, a crash) leaves its hidden
// temporaries beside the user's files. The next job into that folder must remove exactly those:
// never a temporary that another running writer still uses, never a link, folder or file of
// another name, and never a byte of the user's files. The writers here are real processes
// killed for real.
#include "platform/copy_batch.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include "common/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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

QByteArray Hash(const QString& path) { return testfiles::Sha256Hex(path); }

bool IsLink(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The temporaries of the layer in `folder`: exactly its naming.
QStringList TemporariesIn(const QString& folder) {
  static const QRegularExpression name(QStringLiteral("^\\.tarnwick-[0-9a-f]{16}\\.tmp$"));
  QStringList found;
  for (const QString& entry : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (name.match(entry).hasMatch() && !IsLink(QDir(folder).filePath(entry))) found << entry;
  found.sort();
  return found;
}

// A writer in a process of its own. `body` runs in the child, which tells the parent through
// Ready() that it reached the moment to be killed (or to be held), and waits in Hold() until
// the parent lets it go on. The child's exit code is body's result. A child still running when
// this goes away is killed.
class ChildWriter {
 public:
  using Body = std::function<int(ChildWriter& self)>;
  explicit ChildWriter(const Body& body) {
    if (::pipe2(ready_, O_CLOEXEC) != 0 || ::pipe2(go_, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      int code = 100;
      try {
        code = body(*this);
      } catch (...) {
        code = 101;
      }
      ::_exit(code);
    }
  }
  ~ChildWriter() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {ready_[0], ready_[1], go_[0], go_[1]})
      if (fd >= 0) ::close(fd);
  }
  ChildWriter(const ChildWriter&) = delete;
  ChildWriter& operator=(const ChildWriter&) = delete;

  // In the child.
  void Ready() { (void)!::write(ready_[1], "r", 1); }
  void Hold() {
    char c;
    (void)!::read(go_[0], &c, 1);
  }

  // In the parent.
  bool Started() const { return pid_ > 0; }
  bool WaitUntilReady() {
    struct pollfd p {ready_[0], POLLIN, 0};
    char c;
    return ::poll(&p, 1, 60000) == 1 && ::read(ready_[0], &c, 1) == 1;
  }
  void Go() { (void)!::write(go_[1], "g", 1); }
  // Kills the child where it stands, as a crash would.
  void Kill() {
    ::kill(pid_, SIGKILL);
    Reap();
  }
  int Reap() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
  }

 private:
  int ready_[2] = {-1, -1};
  int go_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// Copy options whose progress stops the copy (on its copying thread) once a MiB is copied: the
// child says it is ready and waits there.
tw::fs::CopyOptions StopAfterOneMiB(ChildWriter& self, bool holdForGo) {
  tw::fs::CopyOptions options;
  options.progress = [&self, holdForGo, told = false](qint64 copied, qint64) mutable {
    if (told || copied < kMiB) return;
    told = true;
    self.Ready();
    if (holdForGo) {
      self.Hold();
      return;
    }
    for (;;) ::pause();  // until killed
  };
  return options;
}

class DeadTemporaries : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    for (const char* folder : {"src", "other", "dst"}) ASSERT_TRUE(QDir().mkpath(Path(folder)));
  }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

TEST_F(DeadTemporaries, TheNextJobRemovesThoseOfAKilledBatchAndNothingElse) {
  // Six pictures moved by a job that is killed halfway; one copied by a job that keeps running.
  QStringList sources, targets;
  QList<QByteArray> hashes;
  for (int i = 0; i < 6; ++i) {
    sources << Path(QStringLiteral("src/p%1.jpg").arg(i));
    targets << Path(QStringLiteral("dst/p%1.jpg").arg(i));
    testfiles::Write(sources[i], Pattern(2 * kMiB + kMiB / 2, i));
    hashes << Hash(sources[i]);
  }
  const QString liveSource = Path("other/q.jpg"), liveTarget = Path("dst/q.jpg");
  testfiles::Write(liveSource, Pattern(3 * kMiB, 40));
  const QByteArray liveHash = Hash(liveSource);

  // The running writer: its copy waits, its temporary in use, until the parent lets it go on.
  ChildWriter live([&](ChildWriter& self) {
    tw::fs::CopyBatch batch;
    tw::fs::Result added;
    const int ticket = batch.Add(liveSource, liveTarget, added, StopAfterOneMiB(self, true));
    if (ticket < 0) return 2;
    batch.Sync();
    batch.Place(ticket, liveTarget);
    batch.SyncFolders();
    return batch.ResultOf(ticket).ok() ? 0 : 3;
  });
  ASSERT_TRUE(live.Started());
  ASSERT_TRUE(live.WaitUntilReady());
  const QStringList liveTemps = TemporariesIn(Path("dst"));
  ASSERT_EQ(liveTemps.size(), 1);

  // The killed job: three moves done, two copies synced but not placed, one half copied.
  ChildWriter killed([&](ChildWriter& self) {
    tw::fs::CopyBatch batch;
    std::vector<int> tickets;
    tw::fs::Result added;
    for (int i = 0; i < 3; ++i) tickets.push_back(batch.AddMove(sources[i], targets[i], added));
    batch.Sync();
    for (int i = 0; i < 3; ++i) batch.Place(tickets[i], targets[i]);
    batch.SyncFolders();
    batch.FinishMoves();
    for (int i = 0; i < 3; ++i)
      if (!batch.MoveResultOf(tickets[i]).moved()) return 2;
    batch.Clear();
    batch.AddMove(sources[3], targets[3], added);
    batch.AddMove(sources[4], targets[4], added);
    batch.Sync();
    batch.AddMove(sources[5], targets[5], added, StopAfterOneMiB(self, false));
    for (;;) ::pause();
  });
  ASSERT_TRUE(killed.Started());
  ASSERT_TRUE(killed.WaitUntilReady());
  killed.Kill();

  QStringList dead = TemporariesIn(Path("dst"));
  for (const QString& temp : liveTemps) dead.removeAll(temp);
  ASSERT_EQ(dead.size(), 3) << dead.join(' ').toStdString();

  // A temporary of this very process, in use (an EXIF writer's), and things that only look
  // like temporaries or hold a user's file.
  QString ownTemp;
  ASSERT_TRUE(tw::fs::CreateTempBeside(Path("dst/edit.jpg"), ownTemp).ok());
  const QString keep = Path("keep.jpg");
  testfiles::Write(keep, "a user's picture");
  ASSERT_EQ(::symlink(QFile::encodeName(keep).constData(),
                      QFile::encodeName(Path("dst/.tarnwick-0123456789abcdef.tmp")).constData()),
            0);
  ASSERT_TRUE(QDir().mkpath(Path("dst/.tarnwick-fedcba9876543210.tmp")));
  const QStringList lookalikes = {".tarnwick-0123456789ABCDEF.tmp", ".tarnwick-0123456789abcde.tmp",
                                  ".tarnwick-0123456789abcdef.tmp~", "x.tarnwick-0123456789abcdef.tmp",
                                  ".tarnwick-rename-0123456789abcdef", ".tarnwick-new-0123456789abcdef.jpg"};
  for (const QString& name : lookalikes) testfiles::Write(Path("dst/" + name), "someone's");

  // The next job into the folder: the rest of the move.
  {
    tw::fs::CopyBatch batch;
    std::vector<int> tickets;
    for (int i = 3; i < 6; ++i) {
      tw::fs::Result added;
      tickets.push_back(batch.AddMove(sources[i], targets[i], added));
      ASSERT_GE(tickets.back(), 0) << added.message.toStdString();
    }
    for (const QString& temp : dead)
      EXPECT_FALSE(QFileInfo::exists(Path("dst/" + temp))) << temp.toStdString();
    batch.Sync();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(batch.Place(tickets[i], targets[i + 3]).ok());
    batch.SyncFolders();
    batch.FinishMoves();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(batch.MoveResultOf(tickets[i]).moved());
  }
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Hash(targets[i]), hashes[i]) << i;
  EXPECT_TRUE(QDir(Path("src")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

  // What is not a dead temporary is all still there.
  EXPECT_TRUE(QFileInfo::exists(ownTemp));
  EXPECT_TRUE(IsLink(Path("dst/.tarnwick-0123456789abcdef.tmp")));
  EXPECT_EQ(testfiles::ReadOrEmpty(keep), "a user's picture");
  EXPECT_TRUE(QFileInfo(Path("dst/.tarnwick-fedcba9876543210.tmp")).isDir());
  for (const QString& name : lookalikes)
    EXPECT_EQ(testfiles::ReadOrEmpty(Path("dst/" + name)), "someone's") << name.toStdString();
  QStringList expectedTemps = liveTemps;
  expectedTemps << QFileInfo(ownTemp).fileName();
  expectedTemps.sort();
  EXPECT_EQ(TemporariesIn(Path("dst")), expectedTemps);

  // The running writer finishes its copy as if nothing had happened.
  live.Go();
  const int status = live.Reap();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Hash(liveTarget), liveHash);
  tw::fs::DiscardTemp(ownTemp);
  EXPECT_TRUE(TemporariesIn(Path("dst")).isEmpty());
}

// A rewrite in place (an EXIF edit, a turn) killed while it writes leaves the original whole and
// its temporary behind, until the next rewrite in that folder.
TEST_F(DeadTemporaries, TheNextRewriteRemovesThatOfAKilledRewrite) {
  const QString picture = Path("dst/turned.jpg"), other = Path("dst/edited.jpg");
  testfiles::Write(picture, Pattern(kMiB, 1));
  testfiles::Write(other, Pattern(kMiB, 2));
  const QByteArray before = Hash(picture);

  ChildWriter killed([&](ChildWriter& self) {
    tw::fs::ReplaceInPlace(picture, [&](QFile& temp) {
      temp.write(Pattern(kMiB / 2, 3));
      temp.flush();
      self.Ready();
      for (;;) ::pause();
      return true;
    });
    return 2;
  });
  ASSERT_TRUE(killed.Started());
  ASSERT_TRUE(killed.WaitUntilReady());
  killed.Kill();
  ASSERT_EQ(TemporariesIn(Path("dst")).size(), 1);

  ASSERT_TRUE(tw::fs::ReplaceInPlace(other, [](QFile& temp) {
                return temp.write("rewritten") == 9;
              }).ok());
  EXPECT_TRUE(TemporariesIn(Path("dst")).isEmpty());
  EXPECT_EQ(Hash(picture), before);
  EXPECT_EQ(testfiles::ReadOrEmpty(other), "rewritten");
}

// A library that writes a temporary by name may put a new inode there (write a file of its own,
// rename it over the name), which carries no lock. Within this process it is still in use.
TEST_F(DeadTemporaries, OurOwnTemporaryStaysEvenWhenALibraryReplacedItsInode) {
  QString temp;
  ASSERT_TRUE(tw::fs::CreateTempBeside(Path("dst/picture.jpg"), temp).ok());
  const QString written = Path("dst/library-output");
  testfiles::Write(written, "edited picture");
  ASSERT_EQ(::rename(QFile::encodeName(written).constData(), QFile::encodeName(temp).constData()), 0);

  EXPECT_EQ(tw::fs::RemoveDeadTemporaries(Path("dst")), 0);
  EXPECT_EQ(testfiles::ReadOrEmpty(temp), "edited picture");
  ASSERT_TRUE(tw::fs::CommitNewFile(temp, Path("dst/picture.jpg")).ok());
  EXPECT_EQ(testfiles::ReadOrEmpty(Path("dst/picture.jpg")), "edited picture");
  EXPECT_TRUE(TemporariesIn(Path("dst")).isEmpty());
}

}  // namespace
