// A process killed at a chosen moment of SQLite's work on its files, for tests of what such a kill
// leaves behind. It lives here because only src/platform may include SQLite; the program itself
// never calls it.
//
// Once installed, every change SQLite makes to a file in this process (through its default file
// layer, which every connection of ours uses) is first shown to the test: creating a file,
// writing, truncating, deleting, mapping the log's index, locking it, and the barrier between the
// two copies of that index's header. When the test answers true, the process is ended at once by
// SIGKILL, before that change: nothing is closed, flushed or cleaned up, just as a kill from
// outside at that moment would leave it. Meant for a child process made for the purpose.
#pragma once

#include <QString>

#include <functional>

namespace tw {

struct SqliteChange {
  enum class Kind { Create, Write, Truncate, Delete, IndexMap, IndexLock, IndexBarrier, IndexUnmap };
  Kind kind = Kind::Write;
  QString file;       // the file's path ("…/registry.sqlite-wal"); empty for a temporary file
  qint64 offset = 0;  // Write: where; Truncate: the new size
  qint64 amount = 0;  // Write: how many bytes
};

// Installs the check (replacing an earlier one) for every connection opened after this call.
// KillBefore sees each change in the order SQLite makes them.
void KillSqliteBefore(std::function<bool(const SqliteChange&)> KillBefore);

}  // namespace tw
