#pragma once
// Whether the settings store's file may be used, decided before anything is written to it.
//
// Only an absent or empty file without a log beside it, or a database that holds nothing but the
// store's own tables (all of them, some or none, with any triggers on them), is given tables and
// a journal mode. Anything else is refused as it stands: another program's database, tables of
// the store's names with other columns or without their UNIQUE constraints, a damaged file, a
// folder or link in place of the file or of one of SQLite's side files (-wal, -shm, -journal), a
// log (-wal) beside no file or an empty one (SQLite would remove it), a rollback journal
// (-journal) of any size beside any file or none (the store, in WAL mode, never has one; SQLite
// would play it back into the file or delete it). The file is read
// through a connection that writes nothing, side files included, so a refused file keeps its
// bytes and its folder its listing. A log (-wal) without its index (-shm) is not read here, since
// reading it builds the index: the store checks the schema again once it has the file open. Nor
// is a log of its header alone, which holds no change (a run killed before the log's first page):
// the file alone is then the whole database.
#include <QString>

#include "platform/sqlite_db.h"

namespace tw {

namespace registry_store_file {

// A refusal whose reason says what to do itself: a side file that another program left, to be
// moved away, or the folder, which is to be made. Any other reason is the settings file's own,
// and what to do is to move that file away with its side files (RegistryStore says so).
class AdvisedRefusal : public SqliteError {
 public:
  using SqliteError::SqliteError;
};

// The statements that create the store's tables (where they are missing) in a checked file.
QString CreateTablesSql();

// Throws SqliteError unless every object in db's schema is one of the store's own tables, exactly
// as CreateTablesSql makes it, the index of its UNIQUE constraint or a trigger on it.
void RequireOwnSchema(SqliteDb& db);

// Makes the file's folder (0700) and checks the file and its side paths. Returns with an absent
// file created private (0600), or an existing one that passed the checks; throws SqliteError,
// with nothing written, when the file cannot be used.
void PrepareStoreFile(const QString& path);

// An existing file of ours is made private too (0600), once it is known to be ours.
void MakeFilePrivate(const QString& path);

}  // namespace registry_store_file
}  // namespace tw
