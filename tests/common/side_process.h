#pragma once
// One test of this very test program run in a child process, for conditions a test cannot make
// in its own process:
// - a file system of its own: a small tmpfs mounted in a private mount namespace of the child,
//   so nothing stays mounted when the child ends or dies, and other tests never see it;
// - another user: the child becomes the user nobody (uid and gid 65534) before it starts;
// - a deadline: a child still running after it is killed (SIGALRM), so a call that hangs fails
//   its test instead of holding up the suite.
// The child runs the disabled test `test` (with --gtest_also_run_disabled_tests) in the given
// environment. That test calls SideProcessPassed() at its end when its checks held: a child
// that ends without saying so (a filter that names no test, a crash) counts as failed.
#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

#include <utility>

constexpr uid_t kNobodyId = 65534;

struct SideProcess {
  QByteArray test;  // "Suite.DISABLED_Name"
  QList<std::pair<QByteArray, QByteArray>> environment;  // set (or replaced) in the child
  QByteArray tmpfsAt;  // when not empty: mount a tmpfs of tmpfsBytes there first (needs root)
  qint64 tmpfsBytes = 1 << 20;
  bool asNobody = false;  // become the user nobody first (needs root)
  unsigned deadlineSeconds = 60;
};

enum class SideOutcome {
  Passed,        // the child's test ran and said its checks held
  Failed,        // it ran and failed, crashed, or never said it passed
  MountRefused,  // the machine refuses a private mount namespace or the tmpfs (EPERM): skip
  TimedOut,      // still running at the deadline: killed
  NotStarted,    // fork, the mount namespace or the change of user failed otherwise
};

struct SideResult {
  SideOutcome outcome = SideOutcome::NotStarted;
  QString detail;  // a sentence for a failure message
};

SideResult RunSideProcess(const SideProcess& side);

// In the child: tells the parent that the test's checks held. Call it last, and only when
// !HasFailure().
void SideProcessPassed();

// True when every folder above `path` lets other users pass (x for others), so that the user
// nobody can reach a folder made below it.
bool OthersCanReach(const QString& path);

// Gives `path` to the user and group nobody with `mode`; false when that fails (needs root).
bool GiveToNobody(const QString& path, unsigned mode);
