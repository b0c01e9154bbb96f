#include "side_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr char kReportVariable[] = "TW_SIDE_PROCESS_REPORT_FD";
constexpr char kPassed[] = "passed";

// Exit codes of the child before it starts the test program.
constexpr int kExitMountRefused = 117;
constexpr int kExitSetupFailed = 118;
constexpr int kExitExecFailed = 119;

bool NameIs(const char* entry, const QByteArray& name) {
  return std::strncmp(entry, name.constData(), size_t(name.size())) == 0 &&
         entry[name.size()] == '=';
}

}  // namespace

SideResult RunSideProcess(const SideProcess& side) {
  // Everything the child needs is made before fork: between fork and exec only calls that are
  // safe there (no allocation, no locks) run.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return {SideOutcome::NotStarted, "pipe2 failed"};

  QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
  QByteArray filter = "--gtest_filter=" + side.test;
  QByteArray disabled = "--gtest_also_run_disabled_tests";
  std::vector<char*> argv = {program.data(), filter.data(), disabled.data(), nullptr};

  QList<QByteArray> added;
  for (const auto& [name, value] : side.environment) added.append(name + '=' + value);
  added.append(QByteArray(kReportVariable) + '=' + QByteArray::number(report[1]));
  std::vector<char*> envp;
  for (char** entry = environ; *entry; ++entry) {
    bool replaced = NameIs(*entry, kReportVariable);
    for (const auto& variable : side.environment) replaced = replaced || NameIs(*entry, variable.first);
    if (!replaced) envp.push_back(*entry);
  }
  for (QByteArray& variable : added) envp.push_back(variable.data());
  envp.push_back(nullptr);

  char options[64];
  std::snprintf(options, sizeof options, "size=%lld,mode=0755", static_cast<long long>(side.tmpfsBytes));
  const QByteArray mountPoint = side.tmpfsAt;

  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return {SideOutcome::NotStarted, "fork failed"};
  }
  if (child == 0) {
    ::fcntl(report[1], F_SETFD, 0);  // the test program writes its report here
    if (!mountPoint.isEmpty()) {
      if (::unshare(CLONE_NEWNS) != 0) ::_exit(errno == EPERM ? kExitMountRefused : kExitSetupFailed);
      // Private from the root down: the tmpfs is this namespace's alone, and goes with it.
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        ::_exit(errno == EPERM ? kExitMountRefused : kExitSetupFailed);
      if (::mount("tmpfs", mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options) != 0)
        ::_exit(errno == EPERM ? kExitMountRefused : kExitSetupFailed);
    }
    if (side.asNobody) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobodyId) != 0 || ::setuid(kNobodyId) != 0)
        ::_exit(kExitSetupFailed);
    }
    // The deadline must reach the test program: SIGALRM unblocked and with its default action
    // (an ignored signal stays ignored across exec). An alarm outlives exec.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(SIGALRM, &action, nullptr);
    sigset_t all;
    ::sigemptyset(&all);
    ::sigaddset(&all, SIGALRM);
    ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
    ::alarm(side.deadlineSeconds);
    ::execve(program.constData(), argv.data(), envp.data());
    ::_exit(kExitExecFailed);
  }

  ::close(report[1]);
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // Read what is there without waiting: a grandchild may still hold the pipe open.
  ::fcntl(report[0], F_SETFL, O_NONBLOCK);
  char said[sizeof kPassed] = {};
  const ssize_t got = ::read(report[0], said, sizeof said - 1);
  ::close(report[0]);

  if (waited != child) return {SideOutcome::NotStarted, "waitpid failed"};
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
    return {SideOutcome::TimedOut,
            QStringLiteral("%1 did not end within %2 s").arg(QString::fromLatin1(side.test)).arg(side.deadlineSeconds)};
  if (WIFSIGNALED(status))
    return {SideOutcome::Failed, QStringLiteral("%1 died of signal %2")
                                     .arg(QString::fromLatin1(side.test))
                                     .arg(WTERMSIG(status))};
  const int code = WEXITSTATUS(status);
  if (code == kExitMountRefused)
    return {SideOutcome::MountRefused,
            QStringLiteral("this machine refuses a tmpfs in a private mount namespace (EPERM)")};
  if (code == kExitSetupFailed || code == kExitExecFailed)
    return {SideOutcome::NotStarted,
            QStringLiteral("the child could not set up or start %1 (exit %2)")
                .arg(QString::fromLatin1(side.test))
                .arg(code)};
  if (code != 0 || got != ssize_t(sizeof kPassed - 1) || std::strcmp(said, kPassed) != 0)
    return {SideOutcome::Failed,
            QStringLiteral("%1 failed (exit %2%3)")
                .arg(QString::fromLatin1(side.test))
                .arg(code)
                .arg(code == 0 ? QStringLiteral(", never said it passed") : QString())};
  return {SideOutcome::Passed, {}};
}

void SideProcessPassed() {
  bool ok = false;
  const int fd = qEnvironmentVariableIntValue(kReportVariable, &ok);
  if (ok) {
    [[maybe_unused]] const ssize_t written = ::write(fd, kPassed, sizeof kPassed - 1);
  }
}

bool OthersCanReach(const QString& path) {
  for (QDir up(QFileInfo(path).absolutePath());; ) {
    if (!(QFileInfo(up.path()).permissions() & QFileDevice::ExeOther)) return false;
    if (up.isRoot() || !up.cdUp()) return true;
  }
}

bool GiveToNobody(const QString& path, unsigned mode) {
  const QByteArray name = QFile::encodeName(path);
  return ::chown(name.constData(), kNobodyId, kNobodyId) == 0 && ::chmod(name.constData(), mode) == 0;
}
