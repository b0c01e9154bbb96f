#pragma once
// A small RAII layer over SQLite, shared by the thumbnail cache and the settings store.
//
// Rules it enforces:
// - values reach SQL only as bound parameters; the only text spliced into SQL is an identifier
//   that went through QuoteIdentifier (and should have been validated by its owner first);
// - every failure is a tw::SqliteError carrying SQLite's result code, so callers can tell a
//   damaged file (IsDamage) from a busy or full one;
// - a connection belongs to one thread at a time (opened with SQLITE_OPEN_NOMUTEX): a second
//   thread opens its own connection to the same file. With WAL, readers and one writer then run
//   side by side, and the busy timeout absorbs short write collisions.
//
// No SQLite header leaks out of here: callers above the platform layer see only these classes.
#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace tw {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(const QString& message, int extendedCode);
  int code() const { return code_ & 0xff; }  // primary result code (SQLITE_CORRUPT, ...)
  int extendedCode() const { return code_; }
  // The file is not a database or is damaged: the only sound remedy is to rebuild it.
  bool IsDamage() const;
  bool IsBusy() const;

 private:
  int code_;
};

class SqliteStatement {
 public:
  SqliteStatement() = default;
  SqliteStatement(sqlite3_stmt* stmt, sqlite3* db);
  ~SqliteStatement();
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool IsValid() const { return stmt_ != nullptr; }

  // Parameters are 1-based, as in SQL ("?1").
  SqliteStatement& BindNull(int index);
  SqliteStatement& Bind(int index, int value) { return Bind(index, static_cast<qint64>(value)); }
  SqliteStatement& Bind(int index, qint64 value);
  SqliteStatement& Bind(int index, double value);
  SqliteStatement& Bind(int index, const QString& value);  // text (UTF-8); a null QString binds ''
  SqliteStatement& BindBlob(int index, const QByteArray& value);  // blob (an empty one stays a blob)

  // Runs one step: true when a row is ready, false when the statement is done.
  bool Step();
  // Steps until done (for statements that return no rows).
  void Run();
  // Makes the statement ready to run again; bound values are cleared too.
  void Reset();

  // Columns of the current row, 0-based.
  int ColumnCount() const;
  bool IsNull(int column) const;
  // The value is stored as an integer (not NULL, a real, a text or a blob).
  bool IsInteger(int column) const;
  qint64 Int64(int column) const;
  int Int(int column) const;
  double Double(int column) const;
  QString Text(int column) const;
  QByteArray Blob(int column) const;

 private:
  void Check(int rc, const char* what) const;

  sqlite3_stmt* stmt_ = nullptr;
  sqlite3* db_ = nullptr;
};

class SqliteDb {
 public:
  enum class OpenMode {
    ReadWriteCreate,  // creates a missing file
    ReadWrite,        // the file must exist
    ReadOnly,
    // Reads the file as it stands and writes nothing, not even a side file: the log (-wal) is
    // read only where its index (-shm) exists too, through that index left unchanged; otherwise
    // the main file alone is read as the whole database (a log without its index cannot be read
    // without building one, which writes). So is it beside a log of its header alone, which
    // holds no change.
    Inspect,
  };

  SqliteDb() = default;
  ~SqliteDb();
  SqliteDb(SqliteDb&& other) noexcept;
  SqliteDb& operator=(SqliteDb&& other) noexcept;
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  // Opens (throws SqliteError). Extended result codes, defensive mode and an untrusted schema
  // are switched on for every connection: a hostile file cannot run functions from its schema.
  static SqliteDb Open(const QString& path, OpenMode mode,
                       std::chrono::milliseconds busyTimeout = std::chrono::milliseconds(3000));

  bool IsOpen() const { return db_ != nullptr; }
  // True when the connection cannot write its main file: opened read-only, or opened to write a
  // file this process may not write (SQLite then opens it read-only without saying so).
  bool IsReadOnly() const;
  void Close();
  QString Path() const { return path_; }

  // Switches the file to write-ahead logging (readers never block the writer); throws when the
  // file refuses it.
  void EnableWal();
  // Leaves the log (-wal) and its index as they are when the connection closes: no checkpoint
  // into the main file, no removal. For a file found not to be ours after opening it to write.
  void KeepLogOnClose();

  // Statements without values: schema changes and pragmas. Throws SqliteError.
  void Exec(const QString& sql);
  // A prepared statement; persistent ones are kept for repeated use.
  SqliteStatement Prepare(const QString& sql, bool persistent = false);
  // The first column of the first row as text; empty when there is no row.
  QString QueryText(const QString& sql);

  qint64 LastInsertRowId() const;
  int Changes() const;
  bool TableExists(const QString& name);

  // "name" with inner quotes doubled: an identifier SQLite never reads as a keyword or value.
  static QString QuoteIdentifier(const QString& name);

  // A write transaction (BEGIN IMMEDIATE: it takes the write lock at once, so two connections
  // never deadlock upgrading a read to a write). Rolled back unless committed.
  class Transaction {
   public:
    explicit Transaction(SqliteDb& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

   private:
    SqliteDb& db_;
    bool done_ = false;
  };

 private:
  sqlite3* db_ = nullptr;
  QString path_;
};

}  // namespace tw
