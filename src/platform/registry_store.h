#pragma once
// The settings store: a typed key/value tree over one SQLite file, shaped like the registry
// the settings code was written against.
//
// Keys hold sub-keys and values; names of both are case-insensitive but keep the spelling they
// were created with. Values are listed in the order they were created (an overwrite keeps the
// place), which is the order preset exports rely on. A value carries one of four data types and
// its raw bytes; the encodings of Booleans, integers, floats and strings belong to the caller
// (app/settings/registry.h).
//
// File: $XDG_CONFIG_HOME/tarnwick/registry.sqlite, folder 0700, file 0600, WAL.
// Tables: reg_key(id, parent -> reg_key ON DELETE CASCADE, name, fold, UNIQUE(parent, fold))
//         reg_value(id, key -> reg_key ON DELETE CASCADE, name, fold, type, data,
//                   UNIQUE(key, fold))
// where fold is the case-folded name. Row 1 of reg_key is the current user's root. The
// machine-wide root has no storage: every open of it fails, as a key without access rights
// would, so reads there give their defaults and writes are skipped.
//
// Failures: a file that cannot be opened, is not a database, fails its check or holds anything
// but the store's own tables makes the store unusable for the run (every open fails, nothing is
// written). That is decided before the first write (platform/registry_store_file.h), so such a
// file, and its folder, stay byte for byte as they were and nothing of the user's is lost; only
// a log found without its index gains the index that reading it takes. Other SQLite failures
// throw tw::SqliteError to the caller.
// The first problem of either kind goes once to the problem handler, so the user is told once.
//
// Names and data reach SQL only as bound parameters. One store (one connection) per process,
// used on the main thread.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tw {

enum class RegistryRoot { CurrentUser, LocalMachine };

// The stored data types, numbered as the settings code reads them back: 0 is "no value".
enum class RegistryType : int { None = 0, String = 1, ExpandString = 2, Integer = 3, Binary = 4 };

struct RegistryValue {
  RegistryType Type = RegistryType::None;
  QByteArray Data;
};

struct RegistryEntry {
  QString Name;
  RegistryValue Value;
};

using RegistryKeyId = qint64;

// Longest key name component and value name the store accepts (the registry's limits).
inline constexpr int kRegistryKeyNameLimit = 255;
inline constexpr int kRegistryValueNameLimit = 16383;

class SqliteDb;
class SqliteStatement;

class RegistryStore {
 public:
  // $XDG_CONFIG_HOME/tarnwick/registry.sqlite (~/.config when the variable is unset).
  static QString DefaultFilePath();

  // Opens or creates the file (and its folder, 0700; the file is made 0600). Never throws: a
  // file that cannot be used leaves the store unusable and a problem to report. ":memory:"
  // gives a store that lives only as long as the object.
  explicit RegistryStore(const QString& filePath);
  ~RegistryStore();
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  bool IsUsable() const;
  QString FilePath() const { return path_; }

  // Called at most once per store, with a sentence for the user, for the first problem found
  // (an unusable file, or a read that failed). A problem found before a handler is set is
  // delivered when it is set.
  void SetProblemHandler(std::function<void(const QString&)> handler);
  void ReportProblem(const QString& message);
  QString FirstProblem() const { return firstProblem_; }

  // Key paths are "\"-separated; empty parts are ignored, so "\A\\B\" is "A\B" and "" is the
  // root itself. nullopt when the key does not exist (and create is false), when a name part is
  // longer than kRegistryKeyNameLimit, for the machine-wide root, and when the store is unusable.
  // Creating may throw SqliteError.
  std::optional<RegistryKeyId> OpenKey(RegistryRoot root, QStringView path, bool create);
  bool KeyExists(RegistryRoot root, QStringView path);
  // The key with all its sub-keys and values.
  void DeleteKey(RegistryKeyId key);
  // A sub-key of parent, created when missing.
  RegistryKeyId CreateSubKey(RegistryKeyId parent, const QString& name);

  // In creation order.
  QStringList ValueNames(RegistryKeyId key);
  QList<RegistryEntry> Values(RegistryKeyId key);
  QList<std::pair<RegistryKeyId, QString>> SubKeys(RegistryKeyId key);

  std::optional<RegistryValue> Value(RegistryKeyId key, QStringView name);
  // Creates or replaces (type and data) the value; a replaced value keeps its place and its
  // first spelling. Throws SqliteError, also for a name longer than kRegistryValueNameLimit.
  void SetValue(RegistryKeyId key, const QString& name, RegistryType type, const QByteArray& data);
  bool DeleteValue(RegistryKeyId key, QStringView name);

  // All writes of one transaction reach the file together or not at all. Transactions nest
  // (inner ones are savepoints). Nothing happens on an unusable store. Begin and Commit throw
  // SqliteError; an uncommitted transaction is rolled back when it goes out of scope.
  class Transaction {
   public:
    explicit Transaction(RegistryStore& store);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

   private:
    RegistryStore& store_;
    int depth_ = 0;  // 0: nothing was begun
    bool done_ = false;
  };

 private:
  struct Statements;

  void Open();
  void Begin();
  void End(bool commit);
  std::optional<RegistryKeyId> ChildKey(RegistryKeyId parent, const QString& fold);

  QString path_;
  std::unique_ptr<SqliteDb> db_;
  std::unique_ptr<Statements> st_;
  int depth_ = 0;
  // Key ids by folded path, kept only while a transaction runs: a save of many values into the
  // same keys then walks each path once, and nothing cached outlives what the transaction sees.
  QHash<QString, RegistryKeyId> keyCache_;
  std::function<void(const QString&)> problemHandler_;
  QString firstProblem_;
  bool problemDelivered_ = false;
};

}  // namespace tw
