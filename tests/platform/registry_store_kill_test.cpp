// The settings store after the program was killed (SIGKILL) at any moment of its work on the
// file: the next start uses the store with everything a finished save had put in it, and saves
// again. The kills are real: a child process works on the store as the program does and is ended
// before a chosen change SQLite makes to the files (platform/testing/sqlite_kill_points.h), so
// the files are exactly as such a kill leaves them, the log's index unfinished included.
#include "platform/registry_store.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <tuple>

#include "common/settings_store_files.h"
#include "platform/testing/sqlite_kill_points.h"

namespace {

using tw::RegistryRoot;
using tw::RegistryStore;
using tw::RegistryType;

const QString kKeyPath = QStringLiteral("Software\\Tests");

// The issue a user meets: a first start killed in its first milliseconds leaves the file with
// its first page, a log holding its header alone, and the log's index. SQLite cannot read such
// a log without writing (its index must be rebuilt from it), so the store is checked by its
// file alone, which is then all there is, and used.
TEST(RegistryStoreKilled, AFirstStartKilledAfterItsLogsHeaderLeavesAStoreTheNextStartUses) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.path() + "/tarnwick/registry.sqlite";
  ASSERT_TRUE(storefiles::FirstStartKilledAfterItsLogsHeader(path));
  ASSERT_GT(QFileInfo(path).size(), 0);
  ASSERT_EQ(QFileInfo(path + "-wal").size(), 32);
  ASSERT_GT(QFileInfo(path + "-shm").size(), 0);
  {
    RegistryStore store(path);
    QStringList told;
    store.SetProblemHandler([&](const QString& m) { told.append(m); });
    EXPECT_TRUE(store.IsUsable());
    EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
  }
  ASSERT_NO_FATAL_FAILURE(storefiles::ExpectSavesAgain(path));
}

// What the child finished before it was killed, as it tells the parent through a pipe.
constexpr char kSavedFirst = 'a', kSavedSecond = 'b';

// A first start that saves a value and ends, and a second one that saves another and ends; the
// child is killed before SQLite's change number `killBefore` (counted from 1), if it gets there.
// Returns whether it was killed; `finished` receives what it had finished by then.
bool RunKilledBefore(const QString& path, int killBefore, std::string* finished) {
  int report[2];
  if (::pipe(report) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::close(report[0]);
    int changes = 0;
    tw::KillSqliteBefore([&](const tw::SqliteChange&) { return ++changes == killBefore; });
    const auto save = [&](const char* name, const char* data, char done) {
      RegistryStore store(path);
      const auto key = store.OpenKey(RegistryRoot::CurrentUser, kKeyPath, true);
      if (!key) ::_exit(2);
      store.SetValue(*key, QString::fromLatin1(name), RegistryType::String, data);
      if (::write(report[1], &done, 1) != 1) ::_exit(3);
    };
    save("First", "1", kSavedFirst);
    save("Second", "2", kSavedSecond);
    ::_exit(0);
  }
  ::close(report[1]);
  int status = 0;
  const bool waited = ::waitpid(child, &status, 0) == child;
  char got[8];
  ssize_t n = 0;
  finished->clear();
  while ((n = ::read(report[0], got, sizeof got)) > 0) finished->append(got, size_t(n));
  ::close(report[0]);
  if (waited && WIFEXITED(status) && WEXITSTATUS(status) != 0)
    ADD_FAILURE() << "the child failed with " << WEXITSTATUS(status) << " (kill before change "
                  << killBefore << ")";
  return waited && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Every moment between two changes SQLite makes to the files of two starts, one after the other:
// the file's creation, its first page, the log's header and each page, the index's header (both
// of its copies), the closing checkpoint that moves the log into the file, the log's removal.
TEST(RegistryStoreKilled, AtAnyMomentOfTwoStartsLeavesAStoreTheNextStartUsesWithAllItsSaves) {
  int kills = 0, headerOnlyLogs = 0;
  for (int killBefore = 1;; ++killBefore) {
    ASSERT_LT(killBefore, 5000) << "the starts never ended";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/tarnwick/registry.sqlite";
    std::string finished;
    const bool killed = RunKilledBefore(path, killBefore, &finished);
    if (!killed) {
      ASSERT_EQ(finished, "ab") << "the starts neither ended nor were killed";
      break;
    }
    ++kills;
    if (QFileInfo(path + "-wal").size() == 32 && QFile::exists(path + "-shm")) ++headerOnlyLogs;
    SCOPED_TRACE("killed before change " + std::to_string(killBefore) + ", after saving \"" +
                 finished + "\"");
    {
      RegistryStore store(path);
      ASSERT_TRUE(store.IsUsable()) << store.FirstProblem().toStdString();
      const auto key = store.OpenKey(RegistryRoot::CurrentUser, kKeyPath, false);
      for (const auto& [saved, name, data] :
           {std::tuple{kSavedFirst, "first", "1"}, std::tuple{kSavedSecond, "second", "2"}}) {
        if (finished.find(saved) == std::string::npos) continue;
        ASSERT_TRUE(key);
        const auto value = store.Value(*key, QString::fromLatin1(name));
        ASSERT_TRUE(value) << name;
        EXPECT_EQ(value->Data, data);
      }
    }
    ASSERT_NO_FATAL_FAILURE(storefiles::ExpectSavesAgain(path));
  }
  RecordProperty("kills", kills);
  RecordProperty("headerOnlyLogs", headerOnlyLogs);
  EXPECT_GT(kills, 20);
  EXPECT_GT(headerOnlyLogs, 0);  // the moment of the first test is among them
}

}  // namespace
