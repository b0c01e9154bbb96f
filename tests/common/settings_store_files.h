#pragma once
// Settings store files as other tools leave them, written with SQLite into a real file: another
// program's table under the store's key table name (as `sqlite3 FILE 'create table reg_key(id
// INTEGER PRIMARY KEY, other TEXT)'` makes it), the store's own key table beside a value table
// without its UNIQUE constraint, the store's own tables written by hand; and the files a first
// start of the program leaves when it is killed in its first milliseconds.
#include <QString>

#include <functional>

namespace storefiles {

void ForeignKeyTable(const QString& path);
// With the root key and one value in it.
void ValueTableWithoutUnique(const QString& path);
// The store's key table alone, exactly as the store makes it.
void OwnKeyTableOnly(const QString& path);
// Both of the store's tables, in other letter case and blanks.
void OwnTablesInOtherCaseAndBlanks(const QString& path);

// Runs Work (which writes to the database at path in WAL mode) in a child process that is killed
// (SIGKILL) after SQLite has written the header of the log (path + "-wal") and before anything
// else: the log holds its header alone (32 bytes), and its index is left as the kill found it.
// False when the child was not killed so.
[[nodiscard]] bool KilledAfterTheLogsHeader(const QString& path, const std::function<void()>& Work);
// The store as a first start leaves it when killed at that moment: the file with its first page
// only, a log of its header alone and the log's index. The child opens the store as the program
// does.
[[nodiscard]] bool FirstStartKilledAfterItsLogsHeader(const QString& path);

// The store at path takes saves again: a value saved under "Software\\Tests" by one opening is
// read back by the next (a gtest expectation; call it under ASSERT_NO_FATAL_FAILURE).
void ExpectSavesAgain(const QString& path);

}  // namespace storefiles
