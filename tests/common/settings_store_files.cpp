/*
 * Writes store files the settings store must cope with when it opens them: a foreign reg_key
 * table, a value table lacking its unique constraint, the key table alone, and the store's own
 * tables in other case and spacing. It also kills a child process right after the write-ahead
 * log's header is written, and checks that a store still saves and reads back a value.
 */
#include "common/settings_store_files.h"

#include <csignal>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/registry_store.h"
#include "platform/sqlite_db.h"
#include "platform/testing/sqlite_kill_points.h"

namespace storefiles {

namespace {

// The key table's layout, shared by ValueTableWithoutUnique and OwnKeyTableOnly.
const char* const kOwnKeyTable =
    "CREATE TABLE reg_key(  id INTEGER PRIMARY KEY,  parent INTEGER REFERENCES reg_key(id) ON "
    "DELETE CASCADE,  name TEXT NOT NULL, fold TEXT NOT NULL, UNIQUE(parent, fold));";

// The connection closes when db leaves scope at the end of the call.
void Exec(const QString& path, const QString& sql) {
  tw::SqliteDb db = tw::SqliteDb::Open(path, tw::SqliteDb::OpenMode::ReadWriteCreate);
  db.Exec(sql);
}

}  // namespace

void ForeignKeyTable(const QString& path) {
  // Same table name as the store's, but with different columns and a row of its own.
  Exec(path, QStringLiteral("CREATE TABLE reg_key(id INTEGER PRIMARY KEY, other TEXT);"
                            "INSERT INTO reg_key VALUES(7, 'mine');"));
}

void ValueTableWithoutUnique(const QString& path) {
  Exec(path, QLatin1String(kOwnKeyTable) +
                 QStringLiteral(
                     "CREATE TABLE reg_value(  id INTEGER PRIMARY KEY,  key INTEGER NOT NULL "
                     "REFERENCES reg_key(id) ON DELETE CASCADE,  name TEXT NOT NULL, fold TEXT NOT "
                     "NULL, type INTEGER NOT NULL, data BLOB NOT NULL);"
                     "INSERT INTO reg_key VALUES(1, NULL, 'HKEY_CURRENT_USER', 'hkey_current_user');"
                     "INSERT INTO reg_value VALUES(1, 1, 'A', 'a', 1, x'41');"));
}

void OwnKeyTableOnly(const QString& path) { Exec(path, QLatin1String(kOwnKeyTable)); }

void OwnTablesInOtherCaseAndBlanks(const QString& path) {
  // Same columns and constraints in lowercase, with extra spaces, tabs and newlines, so the schema
  // text differs from the key table above.
  Exec(path, QStringLiteral(
                 "create table reg_key (id integer primary key, parent integer references reg_key "
                 "(id) on delete cascade, name text not null, fold text not null, unique (parent, "
                 "fold));\n"
                 "create table reg_value (\n\tid integer primary key,\n\tkey integer not null "
                 "references reg_key (id) on delete cascade,\n\tname text not null, fold text not "
                 "null, type integer not null, data blob not null,\n\tunique (key, fold));"));
}

bool KilledAfterTheLogsHeader(const QString& path, const std::function<void()>& Work) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    bool headerWritten = false;
    // The hook kills on the first change after the log's header, a 32-byte write at offset 0 of
    // path-wal; every change up to and including that write passes.
    tw::KillSqliteBefore([&](const tw::SqliteChange& change) {
      if (headerWritten) return true;
      headerWritten = change.kind == tw::SqliteChange::Kind::Write &&
                      change.file == path + QStringLiteral("-wal") && change.offset == 0 &&
                      change.amount == 32;
      return false;
    });
    // Exceptions are swallowed, so a failing Work still ends with exit code 1, not a signal.
    try {
      Work();
    } catch (...) {
    }
    ::_exit(1);  // the work ended without writing a log
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  // True only for death by SIGKILL; a normal exit, the 1 above included, is false.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool FirstStartKilledAfterItsLogsHeader(const QString& path) {
  // Constructing the store is the whole work, as at the program's first start.
  return KilledAfterTheLogsHeader(path, [&] { tw::RegistryStore store(path); });
}

void ExpectSavesAgain(const QString& path) {
  using tw::RegistryRoot;
  using tw::RegistryStore;
  const QString keyPath = QStringLiteral("Software\\Tests");
  {
    RegistryStore store(path);
    ASSERT_TRUE(store.IsUsable()) << store.FirstProblem().toStdString();
    const auto key = store.OpenKey(RegistryRoot::CurrentUser, keyPath, true);
    ASSERT_TRUE(key);
    store.SetValue(*key, QStringLiteral("New"), tw::RegistryType::String, "new");
  }
  RegistryStore again(path);
  ASSERT_TRUE(again.IsUsable()) << again.FirstProblem().toStdString();
  const auto key = again.OpenKey(RegistryRoot::CurrentUser, keyPath, false);
  ASSERT_TRUE(key);
  // Looked up as "new" though written as "New", so this relies on value names matching without
  // regard to case.
  const auto value = again.Value(*key, QStringLiteral("new"));
  ASSERT_TRUE(value);
  EXPECT_EQ(value->Data, "new");
}

}  // namespace storefiles
