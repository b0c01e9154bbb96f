#include "common/child_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace childtest {

int Run(const QByteArray& testName, const QList<QPair<QByteArray, QByteArray>>& environment,
        bool asNobody) {
  // Everything the child needs is made before the fork: between fork and exec only calls that
  // are safe in a copy of a process with threads.
  QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
  QByteArray filter = "--gtest_filter=" + testName;
  QByteArray disabled = "--gtest_also_run_disabled_tests";
  QByteArray brief = "--gtest_brief=1";
  std::vector<char*> argv = {program.data(), filter.data(), disabled.data(), brief.data(), nullptr};
  QList<QByteArray> added;
  for (const auto& [name, value] : environment) added.append(name + '=' + value);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  for (QByteArray& entry : added) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(120);
    ::execve(program.constData(), argv.data(), envp.data());
    ::_exit(121);
  }
  if (child < 0) return -1;
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool OtherUsersCanReach(const QString& folder) {
  for (QDir up(folder); up.cdUp();) {
    if (!(QFileInfo(up.path()).permissions() & QFileDevice::ExeOther)) return false;
    if (up.isRoot()) break;
  }
  return true;
}

bool GiveToNobody(const QString& path, unsigned mode) {
  const QByteArray name = QFile::encodeName(path);
  return ::chown(name.constData(), kNobody, kNobody) == 0 && ::chmod(name.constData(), mode) == 0;
}

}  // namespace childtest
