#include "platform/registry_store_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/sqlite_db.h"

namespace tw::registry_store_file {

namespace {

constexpr int kCantOpen = 14;  // SQLITE_CANTOPEN: the file is refused as it stands
constexpr int kCorrupt = 11;   // SQLITE_CORRUPT

// The tables after "CREATE TABLE ": SQLite keeps each statement from the table's name on, so a
// file of ours holds exactly "CREATE TABLE " followed by these.
const char* const kKeyTable =
    "reg_key("
    "  id INTEGER PRIMARY KEY,"
    "  parent INTEGER REFERENCES reg_key(id) ON DELETE CASCADE,"
    "  name TEXT NOT NULL, fold TEXT NOT NULL, UNIQUE(parent, fold))";
const char* const kValueTable =
    "reg_value("
    "  id INTEGER PRIMARY KEY,"
    "  key INTEGER NOT NULL REFERENCES reg_key(id) ON DELETE CASCADE,"
    "  name TEXT NOT NULL, fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
    "  UNIQUE(key, fold))";

// One row of sqlite_master as the store makes it; a null sql is an index SQLite made for a
// UNIQUE constraint.
struct OwnObject {
  const char* type;
  const char* name;
  const char* table;
  const char* sql;
};

QString TableSql(const char* table) { return QStringLiteral("CREATE TABLE ") + QLatin1String(table); }

// Case and blanks do not change what a statement makes (the schema holds no quoted text): they
// are evened out, so only a different table is told apart.
QString Normalized(const QString& sql) {
  const auto isPunct = [](QChar c) { return c == u'(' || c == u')' || c == u','; };
  QString out;
  bool blank = false;
  for (const QChar c : sql) {
    if (c.isSpace()) {
      blank = true;
      continue;
    }
    if (blank && !out.isEmpty() && !isPunct(out.back()) && !isPunct(c)) out += u' ';
    blank = false;
    out += c.toLower();
  }
  return out;
}

bool IsOwn(const QString& type, const QString& name, const QString& table, bool sqlIsNull,
           const QString& sql) {
  static const OwnObject kOwn[] = {
      {"table", "reg_key", "reg_key", kKeyTable},
      {"index", "sqlite_autoindex_reg_key_1", "reg_key", nullptr},
      {"table", "reg_value", "reg_value", kValueTable},
      {"index", "sqlite_autoindex_reg_value_1", "reg_value", nullptr},
  };
  // A trigger on one of the store's tables holds nothing of its own and acts only on the
  // store's writes (one that refuses a write is how a whole save is shown to be one transaction).
  if (type == QLatin1String("trigger"))
    return table == QLatin1String("reg_key") || table == QLatin1String("reg_value");
  for (const OwnObject& own : kOwn) {
    if (type != QLatin1String(own.type) || name != QLatin1String(own.name) ||
        table != QLatin1String(own.table))
      continue;
    if (!own.sql) return sqlIsNull;
    return !sqlIsNull && Normalized(sql) == Normalized(TableSql(own.sql));
  }
  return false;
}

[[noreturn]] void Refuse(const QString& why, int code = kCantOpen) { throw SqliteError(why, code); }
[[noreturn]] void RefuseSaying(const QString& whyAndWhatToDo) {
  throw AdvisedRefusal(whyAndWhatToDo, kCantOpen);
}

QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Side files SQLite opens beside the store, and the store itself when it exists, must be plain
// files: SQLite would fail on a folder only after it had made the others. The file's size, or -1
// when there is none.
qint64 RequirePlainFileOrNothing(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
    if (errno == ENOENT) return -1;
    Refuse(QStringLiteral("%1: %2").arg(path, ErrnoText()));
  }
  if (!S_ISREG(st.st_mode)) Refuse(QStringLiteral("%1 is not a regular file").arg(path));
  return qint64(st.st_size);
}

// Closes a descriptor when the check ends, thrown or not.
struct Descriptor {
  explicit Descriptor(int f) : fd(f) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

}  // namespace

QString CreateTablesSql() {
  return QStringLiteral("CREATE TABLE IF NOT EXISTS %1; CREATE TABLE IF NOT EXISTS %2;")
      .arg(QLatin1String(kKeyTable), QLatin1String(kValueTable));
}

void RequireOwnSchema(SqliteDb& db) {
  // A file that is not a database fails here, at its first read.
  SqliteStatement st = db.Prepare(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"));
  while (st.Step()) {
    const QString type = st.Text(0), name = st.Text(1);
    if (!IsOwn(type, name, st.Text(2), st.IsNull(3), st.Text(3)))
      Refuse(QStringLiteral("it holds the %1 %2, which is not the settings store's own").arg(type, name));
  }
}

void PrepareStoreFile(const QString& path) {
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder))
    RefuseSaying(QStringLiteral("%1 is the folder that holds it, and it cannot be made. Make the "
                                "folder, and settings will be saved again.")
                     .arg(folder));
  ::chmod(QFile::encodeName(folder).constData(), 0700);
  const QString log = path + QStringLiteral("-wal");
  const QString journal = path + QStringLiteral("-journal");
  const qint64 logSize = RequirePlainFileOrNothing(log);
  RequirePlainFileOrNothing(path + QStringLiteral("-shm"));
  // A rollback journal is never the store's own: the store is in WAL mode from its first write
  // (a fresh file is switched without a journal, see RegistryStore::Open), and in WAL mode SQLite
  // keeps no rollback journal. So any -journal here was left by another program: one that worked
  // on another database of this name, or that took this file out of WAL mode and stopped in the
  // middle of a change. Opened beside it, SQLite would play it back into the file when its first
  // byte is set (writing another database's pages into the store) or delete it beside an empty
  // file, and what it holds, perhaps all that can undo that program's change, would be gone. It is
  // kept, and so is the file: if the two belong together, they stay together. Even an empty one
  // is refused, so the rule stays one a user can follow: no journal beside the settings file.
  if (RequirePlainFileOrNothing(journal) >= 0)
    RefuseSaying(QStringLiteral("%1 is a rollback journal, which Tarnwick's settings file does not "
                                "use, so another program left it there. Move the journal away, and "
                                "settings will be saved again.")
                     .arg(journal));
  // SQLite removes a log it finds beside an empty file. A store of ours has its first page before
  // it has a log, so such a log is another database's, perhaps all that is left of it.
  const qint64 size = RequirePlainFileOrNothing(path);
  if (size <= 0 && logSize > 0)
    RefuseSaying(QStringLiteral("%1 holds a log of changes, but the settings file is %2, so the log "
                                "is not its own. Move the log away, and settings will be saved again.")
                     .arg(log, size < 0 ? QStringLiteral("missing") : QStringLiteral("empty")));
  // Made here before SQLite would make it, so it is never readable by others, not even for a
  // moment. A link put in its place meanwhile is refused.
  const Descriptor file(::open(QFile::encodeName(path).constData(),
                               O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.fd < 0) Refuse(QStringLiteral("%1: %2").arg(path, ErrnoText()));
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) Refuse(QStringLiteral("%1: %2").arg(path, ErrnoText()));
  if (!S_ISREG(st.st_mode)) Refuse(QStringLiteral("%1 is not a regular file").arg(path));
  if (st.st_size > 0) {
    SqliteDb db = SqliteDb::Open(path, SqliteDb::OpenMode::Inspect);
    const QString check = db.QueryText(QStringLiteral("PRAGMA quick_check"));
    if (check != QLatin1String("ok")) Refuse(QStringLiteral("the file is damaged: %1").arg(check), kCorrupt);
    RequireOwnSchema(db);
  }
}

void MakeFilePrivate(const QString& path) {
  const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.fd >= 0) ::fchmod(file.fd, 0600);
}

}  // namespace tw::registry_store_file
