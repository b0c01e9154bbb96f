#include "platform/sqlite_db.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QUrl>

#include <utility>

namespace tw {

namespace {

// A log (-wal) starts with a header of this size; its pages follow it.
constexpr qint64 kLogHeaderSize = 32;

QString ErrorText(sqlite3* db, int rc, const char* what) {
  const char* detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(detail));
}

}  // namespace

SqliteError::SqliteError(const QString& message, int extendedCode)
    : std::runtime_error(message.toStdString()), code_(extendedCode) {}

bool SqliteError::IsDamage() const {
  return code() == SQLITE_CORRUPT || code() == SQLITE_NOTADB;
}

bool SqliteError::IsBusy() const { return code() == SQLITE_BUSY || code() == SQLITE_LOCKED; }

// ---------------------------------------------------------------------------------------------
// SqliteStatement

SqliteStatement::SqliteStatement(sqlite3_stmt* stmt, sqlite3* db) : stmt_(stmt), db_(db) {}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), db_(std::exchange(other.db_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

void SqliteStatement::Check(int rc, const char* what) const {
  if (rc != SQLITE_OK) throw SqliteError(ErrorText(db_, rc, what), sqlite3_extended_errcode(db_));
}

SqliteStatement& SqliteStatement::BindNull(int index) {
  Check(sqlite3_bind_null(stmt_, index), "bind");
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, qint64 value) {
  Check(sqlite3_bind_int64(stmt_, index, value), "bind");
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, double value) {
  Check(sqlite3_bind_double(stmt_, index, value), "bind");
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const QString& value) {
  const QByteArray utf8 = value.toUtf8();
  Check(sqlite3_bind_text64(stmt_, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                            SQLITE_TRANSIENT, SQLITE_UTF8),
        "bind");
  return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, const QByteArray& value) {
  // A null data pointer would bind NULL; an empty blob must stay an empty blob.
  static const char kEmpty = 0;
  const char* data = value.isEmpty() ? &kEmpty : value.constData();
  Check(sqlite3_bind_blob64(stmt_, index, data, static_cast<sqlite3_uint64>(value.size()),
                            SQLITE_TRANSIENT),
        "bind");
  return *this;
}

bool SqliteStatement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Reset so the statement can be used again after the caller has dealt with the error.
  const int ext = sqlite3_extended_errcode(db_);
  const QString text = ErrorText(db_, rc, "step");
  sqlite3_reset(stmt_);
  throw SqliteError(text, ext);
}

void SqliteStatement::Run() {
  while (Step()) {
  }
}

void SqliteStatement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int SqliteStatement::ColumnCount() const { return sqlite3_column_count(stmt_); }

bool SqliteStatement::IsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

bool SqliteStatement::IsInteger(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_INTEGER;
}

qint64 SqliteStatement::Int64(int column) const { return sqlite3_column_int64(stmt_, column); }

int SqliteStatement::Int(int column) const { return sqlite3_column_int(stmt_, column); }

double SqliteStatement::Double(int column) const { return sqlite3_column_double(stmt_, column); }

QString SqliteStatement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  const int bytes = sqlite3_column_bytes(stmt_, column);
  return text ? QString::fromUtf8(text, bytes) : QString();
}

QByteArray SqliteStatement::Blob(int column) const {
  const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
  const int bytes = sqlite3_column_bytes(stmt_, column);
  return data ? QByteArray(data, bytes) : QByteArray();
}

// ---------------------------------------------------------------------------------------------
// SqliteDb

SqliteDb::~SqliteDb() { Close(); }

SqliteDb::SqliteDb(SqliteDb&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)) {}

SqliteDb& SqliteDb::operator=(SqliteDb&& other) noexcept {
  if (this != &other) {
    Close();
    db_ = std::exchange(other.db_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

void SqliteDb::Close() {
  // close_v2 defers the real close until the last statement is finalised, so the order in
  // which a connection and its cached statements die does not matter.
  if (db_) sqlite3_close_v2(std::exchange(db_, nullptr));
}

SqliteDb SqliteDb::Open(const QString& path, OpenMode mode, std::chrono::milliseconds busyTimeout) {
  int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  switch (mode) {
    case OpenMode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case OpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case OpenMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case OpenMode::Inspect: flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI; break;
  }
  QByteArray name = path.toUtf8();
  if (mode == OpenMode::Inspect) {
    // A read-only connection still creates a missing log and index for a file in WAL mode, and
    // would rebuild an index it finds: "immutable" reads the main file alone and opens nothing
    // beside it; "readonly_shm" reads an existing log through its index without writing to it.
    // A log of its header alone (a writer killed before the log's first page) holds no change,
    // so the main file is the whole database; and read that way, SQLite would fail on it
    // ("locking protocol"): no writer has opened the index since, so it builds its own from the
    // log, finds no header to take the log's salt from, and never agrees with the log.
    const QFileInfo log(path + QStringLiteral("-wal"));
    const bool logAndIndex = log.exists() && log.size() > kLogHeaderSize &&
                             QFileInfo::exists(path + QStringLiteral("-shm"));
    name = "file:" + QUrl::toPercentEncoding(path, "/") +
           (logAndIndex ? "?mode=ro&readonly_shm=1" : "?immutable=1");
  }
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(name.constData(), &handle, flags, nullptr);
  if (rc != SQLITE_OK) {
    const int ext = handle ? sqlite3_extended_errcode(handle) : rc;
    const QString text = ErrorText(handle, rc, "open") + QStringLiteral(" (%1)").arg(path);
    sqlite3_close_v2(handle);
    throw SqliteError(text, ext);
  }
  SqliteDb db;
  db.db_ = handle;
  db.path_ = path;
  sqlite3_busy_timeout(handle, static_cast<int>(busyTimeout.count()));
  sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  if (mode == OpenMode::Inspect) db.KeepLogOnClose();
  return db;
}

bool SqliteDb::IsReadOnly() const { return db_ && sqlite3_db_readonly(db_, "main") == 1; }

void SqliteDb::EnableWal() {
  const QString mode = QueryText(QStringLiteral("PRAGMA journal_mode=WAL")).toLower();
  if (mode != QLatin1String("wal"))
    throw SqliteError(QStringLiteral("journal mode WAL refused (%1): %2").arg(mode, path_),
                      SQLITE_CANTOPEN);
}

void SqliteDb::KeepLogOnClose() {
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void SqliteDb::Exec(const QString& sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    const QString text = QStringLiteral("exec: %1").arg(
        message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc)));
    sqlite3_free(message);
    throw SqliteError(text, sqlite3_extended_errcode(db_));
  }
}

SqliteStatement SqliteDb::Prepare(const QString& sql, bool persistent) {
  if (!db_) throw SqliteError(QStringLiteral("prepare: connection closed"), SQLITE_MISUSE);
  const QByteArray utf8 = sql.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v3(db_, utf8.constData(), static_cast<int>(utf8.size()) + 1,
                                    persistent ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    throw SqliteError(ErrorText(db_, rc, "prepare") + QStringLiteral(" [%1]").arg(sql),
                      sqlite3_extended_errcode(db_));
  }
  return SqliteStatement(stmt, db_);
}

QString SqliteDb::QueryText(const QString& sql) {
  SqliteStatement st = Prepare(sql);
  return st.Step() ? st.Text(0) : QString();
}

qint64 SqliteDb::LastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

int SqliteDb::Changes() const { return sqlite3_changes(db_); }

bool SqliteDb::TableExists(const QString& name) {
  SqliteStatement st =
      Prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1"));
  st.Bind(1, name);
  return st.Step();
}

QString SqliteDb::QuoteIdentifier(const QString& name) {
  QString quoted = name;
  quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

SqliteDb::Transaction::Transaction(SqliteDb& db) : db_(db) {
  db_.Exec(QStringLiteral("BEGIN IMMEDIATE"));
}

SqliteDb::Transaction::~Transaction() {
  if (!done_ && db_.db_) {
    // Never throws from a destructor: a failed rollback leaves SQLite to roll back on close.
    sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

void SqliteDb::Transaction::Commit() {
  db_.Exec(QStringLiteral("COMMIT"));
  done_ = true;
}

}  // namespace tw
