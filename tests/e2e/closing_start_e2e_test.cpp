// The real program in a private X server, caught while it closes: its window has gone, it still
// holds its single-instance lock, and it no longer listens for later starts. A start made then
// must run itself once the closing program has ended, not tell the user that the running
// instance "does not answer" (its arguments could no longer be taken by a window that is gone).
//
// The closing program is held in that state with SIGSTOP, taken only once it is seen there with
// its objects (its settings store) still open, and let go (SIGCONT) once the later start has
// looked at the lock, so no step depends on timing.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "common/real_program.h"

namespace {

// Whether something listens on the local socket at Path: a connection is taken into its queue.
bool Listens(const QString& Path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(Path);
  std::memcpy(address.sun_path, path.constData(),
              std::min(size_t(path.size()), sizeof address.sun_path - 1));
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// The state letter of a process (/proc/PID/stat): 'T' once stopped; 0 when it is gone.
char ProcessState(qint64 Pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}

// Whether the process has File open.
bool HasOpen(qint64 Pid, const QString& File) {
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(Pid));
  for (const QFileInfo& fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
    if (fd.symLinkTarget() == File) return true;
  return false;
}

// Gone, or ended and not yet reaped.
bool Ended(qint64 Pid) {
  const char state = ProcessState(Pid);
  return state == 0 || state == 'Z';
}

bool PollUntil(const std::function<bool()>& Condition, int Milliseconds) {
  const QDeadlineTimer deadline(Milliseconds);
  while (!Condition()) {
    if (deadline.hasExpired()) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

class ClosingStartE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.Available()) GTEST_SKIP() << x_.WhyNot().toStdString();
    ASSERT_TRUE(program_.Valid());
    for (const char* folder : {"/first", "/second"}) ASSERT_TRUE(program_.MakePictures(folder, 3));
  }

  // Starts the first instance, quits it and stops it (SIGSTOP) the moment it is seen closing:
  // alive, no longer listening, its lock still held. False when it ended before it could be
  // caught so (the caller tries again); the reason of a failed step is recorded with gtest.
  bool CatchClosing() {
    QProcess& first = program_.App();
    if (!program_.Start({root_ + "/first"})) {
      ADD_FAILURE() << "the first start did not start";
      return false;
    }
    const QString main = x_.WaitForWindow("^Tarnwick$");
    if (main.isEmpty()) {
      ADD_FAILURE() << "no window: " << program_.Output();
      return false;
    }
    if (!PollUntil([&] { return Listens(socket_); }, 15000)) {
      ADD_FAILURE() << "the first start does not listen";
      return false;
    }
    const qint64 pid = first.processId();
    // Watched from its own thread from before the key is typed: typing takes longer than the
    // closing steps do.
    bool seen = false;
    std::thread watcher([&] {
      seen = PollUntil([&] { return Ended(pid) || (!Listens(socket_) && QFile::exists(lock_)); },
                       30000);
      if (seen && !Ended(pid)) ::kill(pid_t(pid), SIGSTOP);
    });
    const bool typed = x_.Keys(main, "ctrl+q");
    watcher.join();
    if (!typed || !seen) {
      ADD_FAILURE() << "the first start was not quit";
      return false;
    }
    // Stopped now, or ended: what it holds no longer changes.
    PollUntil([&] { return ProcessState(pid) == 'T' || Ended(pid); }, 10000);
    // Its objects still exist (the settings store, closed before the single-instance lock is let
    // go, is open): it stopped listening when its event loop ended, not on its way out.
    if (ProcessState(pid) == 'T' && QFile::exists(lock_) && !Listens(socket_) &&
        HasOpen(pid, program_.Store()))
      return true;
    if (ProcessState(pid) == 'T') ::kill(pid_t(pid), SIGCONT);
    EXPECT_TRUE(first.waitForFinished(15000));
    return false;
  }

  XSession x_;
  RealProgram program_{x_, QStringLiteral(TW_TARNWICK_PATH)};
  const QString root_ = program_.Root();
  const QString lock_ = program_.Runtime() + "/tarnwick/instance.lock";
  const QString socket_ = program_.Runtime() + "/tarnwick/instance.sock";
};

TEST_F(ClosingStartE2E, AStartWhileTheProgramClosesRunsItself) {
  // The closing steps after the event loop are short (milliseconds): a run may get past them
  // before it is caught (more often on a busy machine), and is then tried again.
  bool caught = false;
  for (int attempt = 0; attempt < 20 && !caught && !HasFailure(); ++attempt) caught = CatchClosing();
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(caught) << "the closing program was never seen with its objects and lock still "
                         "held but no longer listening: it listens until its very end";
  QProcess& first = program_.App();
  const qint64 firstPid = first.processId();

  // The later start looks at the lock (the held program opens nothing meanwhile).
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(lock_).constData(), IN_OPEN), 0);
  QProcess& second = program_.Second();
  ASSERT_TRUE(program_.Start(second, {root_ + "/second"}));
  const bool looked = PollUntil(
      [&] {
        char buffer[4096];
        return ::read(watch, buffer, sizeof buffer) > 0;
      },
      20000);
  ::close(watch);
  ::kill(pid_t(firstPid), SIGCONT);
  ASSERT_TRUE(looked) << "the later start never looked at the lock: "
                      << second.readAll().toStdString();

  ASSERT_TRUE(first.waitForFinished(15000)) << "the first start did not end";
  EXPECT_EQ(first.exitCode(), 0);
  // The later start is the program now: it listens and shows its own window, no message.
  ASSERT_TRUE(PollUntil([&] { return Listens(socket_) || second.state() == QProcess::NotRunning; },
                        20000));
  ASSERT_EQ(second.state(), QProcess::Running)
      << "the later start ended (exit code " << second.exitCode()
      << "): " << second.readAll().toStdString();
  ASSERT_TRUE(Listens(socket_)) << "the later start does not run as the program";
  const QString main = x_.WaitForWindow("^Tarnwick$");
  ASSERT_FALSE(main.isEmpty());
  x_.Screenshot(RealProgram::OutputFile("closing_start_e2e_second.png"));
  ASSERT_NO_FATAL_FAILURE(program_.Quit(second, main));
  EXPECT_EQ(program_.Stored([](TTW_GlobalObjects& g) { return g.Observer.SrcPath; }).toStdString(),
            (root_ + "/second/").toStdString())
      << "the later start did not run with its own argument";
}

}  // namespace
