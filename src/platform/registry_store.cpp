#include "platform/registry_store.h"

#include <QDir>

#include "platform/registry_store_file.h"
#include "platform/sqlite_db.h"

namespace tw {

namespace {

constexpr RegistryKeyId kCurrentUserRoot = 1;

QString Fold(QStringView name) { return name.toString().toCaseFolded(); }

// The non-empty parts of a "\"-separated key path.
QList<QStringView> PathParts(QStringView path) {
  QList<QStringView> parts;
  for (QStringView part : path.split(u'\\', Qt::SkipEmptyParts)) parts.append(part);
  return parts;
}

}  // namespace

struct RegistryStore::Statements {
  SqliteStatement childKey, insertKey, deleteKey, subKeys;
  SqliteStatement value, upsertValue, deleteValue, values;
};

QString RegistryStore::DefaultFilePath() {
  QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
  if (config.isEmpty() || !QDir::isAbsolutePath(config))
    config = QDir::homePath() + QStringLiteral("/.config");
  return config + QStringLiteral("/tarnwick/registry.sqlite");
}

RegistryStore::RegistryStore(const QString& filePath) : path_(filePath) {
  try {
    Open();
  } catch (const std::exception& e) {
    st_.reset();
    db_.reset();
    // The reason is a sentence on a line of its own, not a remark in parentheses: it often names
    // a path (a side file, the folder), which a message box shows on a line of its own, and a
    // parenthesis would be left behind alone at the end of the line before it.
    QString why = QString::fromUtf8(e.what());
    if (!why.isEmpty()) why[0] = why[0].toUpper();
    if (!why.endsWith(u'.') && !why.endsWith(u'!') && !why.endsWith(u'?')) why += u'.';
    // Whatever SQLite or the checks found wrong with the file itself, the way out is the same:
    // the file and its side files out of the way (kept, for whoever wants to repair them), and
    // the next start makes a new store.
    if (!dynamic_cast<const registry_store_file::AdvisedRefusal*>(&e))
      why += QStringLiteral(" Move the settings file away, and with it the files beside it whose "
                            "names begin with its own; Tarnwick then makes a new one, and settings "
                            "will be saved again.");
    ReportProblem(QStringLiteral("The settings file %1 cannot be used:\n%2\nTarnwick starts with "
                                 "its default settings, and changes to them will not be saved.")
                      .arg(path_, why));
  }
}

RegistryStore::~RegistryStore() {
  st_.reset();  // statements before their connection
  db_.reset();
}

void RegistryStore::Open() {
  const bool inMemory = path_ == QLatin1String(":memory:");
  // Nothing is written to a file that is not ours: the checks come before the first write.
  if (!inMemory) registry_store_file::PrepareStoreFile(path_);
  db_ = std::make_unique<SqliteDb>(SqliteDb::Open(path_, SqliteDb::OpenMode::ReadWriteCreate));
  SqliteDb& db = *db_;
  try {
    // Again with the log read: the check above reads the main file alone when the log's index
    // is missing.
    registry_store_file::RequireOwnSchema(db);
  } catch (const SqliteError&) {
    db.KeepLogOnClose();
    throw;
  }
  if (!inMemory) {
    registry_store_file::MakeFilePrivate(path_);
    // SQLite writes the switch to WAL through a rollback journal, made and deleted beside the
    // file. A fresh file holds nothing that journal could restore, so its switch keeps the
    // journal in memory (mode OFF would do too, but a defensive connection ignores it); from
    // then on the file is in WAL mode, where SQLite keeps no rollback journal.
    // So no run of ours leaves a -journal beside the store, not even one killed in the middle
    // of its first write, and any found there is another program's (refused in
    // PrepareStoreFile). Only a file that another program took out of WAL mode is switched back
    // through a journal, which then guards the pages it already holds.
    if (db.QueryText(QStringLiteral("PRAGMA page_count")) == QLatin1String("0"))
      db.Exec(QStringLiteral("PRAGMA journal_mode=MEMORY"));
    db.EnableWal();
  }
  db.Exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
  db.Exec(QStringLiteral("PRAGMA foreign_keys=ON"));
  {
    // Both tables and the root, or none of them.
    SqliteDb::Transaction tx(db);
    db.Exec(registry_store_file::CreateTablesSql());
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO reg_key(id, parent, name, fold)"
                           "  VALUES(1, NULL, 'HKEY_CURRENT_USER', 'hkey_current_user')"));
    tx.Commit();
  }
  // Preparing every statement now also proves that the tables have the shape we expect.
  st_ = std::make_unique<Statements>();
  st_->childKey = db.Prepare(QStringLiteral("SELECT id FROM reg_key WHERE parent=?1 AND fold=?2"), true);
  st_->insertKey =
      db.Prepare(QStringLiteral("INSERT INTO reg_key(parent, name, fold) VALUES(?1, ?2, ?3)"), true);
  st_->deleteKey = db.Prepare(QStringLiteral("DELETE FROM reg_key WHERE id=?1"), true);
  st_->subKeys =
      db.Prepare(QStringLiteral("SELECT id, name FROM reg_key WHERE parent=?1 ORDER BY id"), true);
  st_->value =
      db.Prepare(QStringLiteral("SELECT type, data FROM reg_value WHERE key=?1 AND fold=?2"), true);
  st_->upsertValue = db.Prepare(
      QStringLiteral("INSERT INTO reg_value(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                     "ON CONFLICT(key, fold) DO UPDATE SET type=excluded.type, data=excluded.data"),
      true);
  st_->deleteValue = db.Prepare(QStringLiteral("DELETE FROM reg_value WHERE key=?1 AND fold=?2"), true);
  st_->values = db.Prepare(
      QStringLiteral("SELECT name, type, data FROM reg_value WHERE key=?1 ORDER BY id"), true);
}

bool RegistryStore::IsUsable() const { return st_ != nullptr; }

void RegistryStore::SetProblemHandler(std::function<void(const QString&)> handler) {
  problemHandler_ = std::move(handler);
  if (!firstProblem_.isEmpty() && !problemDelivered_ && problemHandler_) {
    problemDelivered_ = true;
    problemHandler_(firstProblem_);
  }
}

void RegistryStore::ReportProblem(const QString& message) {
  if (!firstProblem_.isEmpty()) return;
  firstProblem_ = message;
  if (problemHandler_) {
    problemDelivered_ = true;
    problemHandler_(firstProblem_);
  }
}

namespace {

// Resets a shared statement when the call that used it ends, thrown or not.
struct StatementUse {
  explicit StatementUse(SqliteStatement& s) : st(s) {}
  ~StatementUse() { st.Reset(); }
  SqliteStatement& st;
};

}  // namespace

std::optional<RegistryKeyId> RegistryStore::ChildKey(RegistryKeyId parent, const QString& fold) {
  StatementUse use(st_->childKey);
  use.st.Bind(1, parent).Bind(2, fold);
  if (use.st.Step()) return use.st.Int64(0);
  return std::nullopt;
}

std::optional<RegistryKeyId> RegistryStore::OpenKey(RegistryRoot root, QStringView path, bool create) {
  if (!IsUsable() || root != RegistryRoot::CurrentUser) return std::nullopt;
  // Within a transaction the same spelling of a path comes back again and again: found as given.
  if (depth_ > 0) {
    const auto hit = keyCache_.constFind(path.toString());
    if (hit != keyCache_.constEnd()) return *hit;
  }
  const QList<QStringView> parts = PathParts(path);
  for (QStringView part : parts)
    if (part.size() > kRegistryKeyNameLimit) return std::nullopt;
  QString cachePath;
  if (depth_ > 0) {
    for (QStringView part : parts) cachePath += u'\\' + Fold(part);
    const auto hit = keyCache_.constFind(cachePath);
    if (hit != keyCache_.constEnd()) return *hit;
  }
  RegistryKeyId id = kCurrentUserRoot;
  for (QStringView part : parts) {
    const QString fold = Fold(part);
    std::optional<RegistryKeyId> child = ChildKey(id, fold);
    if (!child) {
      if (!create) return std::nullopt;
      StatementUse use(st_->insertKey);
      use.st.Bind(1, id).Bind(2, part.toString()).Bind(3, fold).Run();
      child = db_->LastInsertRowId();
    }
    id = *child;
  }
  if (depth_ > 0) {
    keyCache_.insert(cachePath, id);
    keyCache_.insert(path.toString(), id);
  }
  return id;
}

bool RegistryStore::KeyExists(RegistryRoot root, QStringView path) {
  return OpenKey(root, path, false).has_value();
}

void RegistryStore::DeleteKey(RegistryKeyId key) {
  if (!IsUsable() || key == kCurrentUserRoot) return;
  keyCache_.clear();
  StatementUse use(st_->deleteKey);
  use.st.Bind(1, key).Run();
}

RegistryKeyId RegistryStore::CreateSubKey(RegistryKeyId parent, const QString& name) {
  const QString fold = Fold(name);
  if (std::optional<RegistryKeyId> child = ChildKey(parent, fold)) return *child;
  StatementUse use(st_->insertKey);
  use.st.Bind(1, parent).Bind(2, name).Bind(3, fold).Run();
  return db_->LastInsertRowId();
}

QStringList RegistryStore::ValueNames(RegistryKeyId key) {
  QStringList names;
  for (const RegistryEntry& entry : Values(key)) names.append(entry.Name);
  return names;
}

QList<RegistryEntry> RegistryStore::Values(RegistryKeyId key) {
  QList<RegistryEntry> entries;
  if (!IsUsable()) return entries;
  StatementUse use(st_->values);
  use.st.Bind(1, key);
  while (use.st.Step())
    entries.append({use.st.Text(0), {RegistryType(use.st.Int(1)), use.st.Blob(2)}});
  return entries;
}

QList<std::pair<RegistryKeyId, QString>> RegistryStore::SubKeys(RegistryKeyId key) {
  QList<std::pair<RegistryKeyId, QString>> keys;
  if (!IsUsable()) return keys;
  StatementUse use(st_->subKeys);
  use.st.Bind(1, key);
  while (use.st.Step()) keys.append({use.st.Int64(0), use.st.Text(1)});
  return keys;
}

std::optional<RegistryValue> RegistryStore::Value(RegistryKeyId key, QStringView name) {
  if (!IsUsable()) return std::nullopt;
  StatementUse use(st_->value);
  use.st.Bind(1, key).Bind(2, Fold(name));
  if (!use.st.Step()) return std::nullopt;
  return RegistryValue{RegistryType(use.st.Int(0)), use.st.Blob(1)};
}

void RegistryStore::SetValue(RegistryKeyId key, const QString& name, RegistryType type,
                             const QByteArray& data) {
  if (!IsUsable()) return;
  if (name.size() > kRegistryValueNameLimit)
    throw SqliteError(QStringLiteral("value name too long"), 18 /*TOOBIG*/);
  StatementUse use(st_->upsertValue);
  use.st.Bind(1, key).Bind(2, name).Bind(3, Fold(name)).Bind(4, int(type)).BindBlob(5, data).Run();
}

bool RegistryStore::DeleteValue(RegistryKeyId key, QStringView name) {
  if (!IsUsable()) return false;
  StatementUse use(st_->deleteValue);
  use.st.Bind(1, key).Bind(2, Fold(name)).Run();
  return db_->Changes() > 0;
}

void RegistryStore::Begin() {
  if (depth_ == 0)
    db_->Exec(QStringLiteral("BEGIN IMMEDIATE"));
  else
    db_->Exec(QStringLiteral("SAVEPOINT s%1").arg(depth_));
  ++depth_;
}

// Ends the innermost transaction; the outermost one is only rolled back here (Commit commits it).
void RegistryStore::End(bool commit) {
  const int level = depth_ - 1;
  if (level == 0) {
    keyCache_.clear();
    try {
      db_->Exec(QStringLiteral("ROLLBACK"));
    } catch (const SqliteError&) {
      // SQLite has already rolled back (after a full disk, for instance).
    }
  } else if (commit) {
    db_->Exec(QStringLiteral("RELEASE s%1").arg(level));
  } else {
    keyCache_.clear();  // keys created inside the savepoint are gone
    try {
      db_->Exec(QStringLiteral("ROLLBACK TO s%1").arg(level));
      db_->Exec(QStringLiteral("RELEASE s%1").arg(level));
    } catch (const SqliteError&) {
    }
  }
  depth_ = level;
}

RegistryStore::Transaction::Transaction(RegistryStore& store) : store_(store) {
  if (!store_.IsUsable()) return;
  store_.Begin();
  depth_ = store_.depth_;
}

RegistryStore::Transaction::~Transaction() {
  if (depth_ > 0 && !done_ && store_.depth_ == depth_) store_.End(false);
}

void RegistryStore::Transaction::Commit() {
  if (depth_ == 0 || done_) return;
  if (store_.depth_ == 1) {
    // A failed COMMIT leaves the transaction open; the destructor rolls it back.
    store_.db_->Exec(QStringLiteral("COMMIT"));
    store_.keyCache_.clear();
    store_.depth_ = 0;
  } else {
    store_.End(true);
  }
  done_ = true;
}

}  // namespace tw
