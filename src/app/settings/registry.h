#pragma once
// The registry routines: the only door of the settings code to the settings store.
//
// Every setting, preset, layout and revision marker lives under the base key
// "\Software\Brindlecove\Tarnwick\1\" of the current user. Each routine opens its key, reads or
// writes one thing and lets go of the key; no key id outlives a call. Callers pass the value
// they hold as the default of a read, so a missing key or value leaves a setting unchanged. A
// read creates its key; a write to a key that cannot be opened is skipped without a message.
//
// Encodings: Boolean and Integer as Integer (4 bytes, little-endian; a Boolean is written 0 or
// 1 and any nonzero number reads as true), Float as Binary (exactly 8 bytes, an IEEE double,
// little-endian), String as String (UTF-8 with a terminating zero byte; String and ExpandString
// read up to the first zero byte, unexpanded; a value holding no data reads as the empty text
// whatever its type).
//
// Errors (TW_RegistryError, meant for the user): a value of another type than the one read
// raises "Invalid data type for '<name>'"; an integer value with more than 4 bytes "Failed to
// get data for '<name>'"; a refused write "Failed to set data for '<name>'"; a key that
// RegCreateKey cannot create "Failed to create key <key>". A store that cannot be read does not
// raise: reads give their defaults and the store tells the user once (tw::RegistryStore).
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/registry_store.h"

class TW_RegistryError : public std::runtime_error {
 public:
  explicit TW_RegistryError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// The key every routine except the *At ones puts in front of its SubKey.
inline const QString kTW_RegistryBaseKey = QStringLiteral("\\Software\\Brindlecove\\Tarnwick\\1\\");

// Key + "\" + SubKey, or Key alone when SubKey is empty.
QString TW_JoinKey(const QString& Key, const QString& SubKey);

class TW_Registry {
 public:
  explicit TW_Registry(tw::RegistryStore& Store) : store_(Store) {}

  tw::RegistryStore& Store() { return store_; }

  bool RegReadBool(const QString& SubKey, const QString& Name, bool Default);
  int RegReadInteger(const QString& SubKey, const QString& Name, int Default);
  double RegReadFloat(const QString& SubKey, const QString& Name, double Default);
  QString RegReadString(const QString& SubKey, const QString& Name, const QString& Default);

  void RegWriteBool(const QString& SubKey, const QString& Name, bool Value);
  void RegWriteInteger(const QString& SubKey, const QString& Name, int Value);
  void RegWriteFloat(const QString& SubKey, const QString& Name, double Value);
  void RegWriteString(const QString& SubKey, const QString& Name, const QString& Value);

  // The type of a value; None when the key did not open or the value is missing.
  tw::RegistryType RegGetDataType(tw::RegistryRoot Root, const QString& SubKey, const QString& Name);
  // List := the value names in store order; a missing key gives an empty list and stays missing.
  void RegGetValueNames(tw::RegistryRoot Root, const QString& SubKey, QStringList& List);
  void RegGetValueNamesAt(tw::RegistryRoot Root, const QString& FullKey, QStringList& List);
  // Key is taken from the root as it stands (no base key); "" when the value is missing.
  QString RegReadStringAt(tw::RegistryRoot Root, const QString& Key, const QString& Name);
  void RegWriteStringAt(tw::RegistryRoot Root, const QString& Key, const QString& Name,
                        const QString& Value);

  void RegCreateKey(const QString& SubKey);
  bool RegKeyExists(const QString& SubKey);
  // The key with all its sub-keys and values; nothing when it is missing.
  void RegDeleteKey(const QString& SubKey);
  // Only when OldSubKey exists and NewSubKey does not: copies every value and sub-key
  // (recursively, names, types and data alike), then deletes OldSubKey when DeleteOld.
  void RegMoveKey(const QString& OldSubKey, const QString& NewSubKey, bool DeleteOld);
  // When NewName exists, OldName is deleted and NewName keeps its data; otherwise an OldName
  // holding at least one byte is moved to NewName (type and data). Names equal but for case
  // name the same value: nothing changes.
  void RegRenameValue(const QString& SubKey, const QString& OldName, const QString& NewName);

  // Every write made while a transaction lives reaches the store together or not at all.
  // Throws TW_RegistryError ("Failed to set data for '<What>'") when the store refuses to begin
  // or to commit.
  // A Reading transaction groups the reads of a load (one consistent view, each key path walked
  // once; the keys the reads create are kept): it never throws, and when the store refuses it
  // the reads simply run one by one.
  enum Purpose { Writing, Reading };
  class Transaction {
   public:
    Transaction(TW_Registry& Registry, const QString& What, Purpose Kind = Writing);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

   private:
    std::unique_ptr<tw::RegistryStore::Transaction> tx_;
    QString what_;
    Purpose kind_;
  };

 private:
  std::optional<tw::RegistryKeyId> OpenForRead(tw::RegistryRoot Root, const QString& FullKey);
  std::optional<tw::RegistryValue> ReadValue(tw::RegistryRoot Root, const QString& FullKey,
                                             const QString& Name);
  void WriteValue(tw::RegistryRoot Root, const QString& FullKey, const QString& Name,
                  tw::RegistryType Type, const QByteArray& Data);
  void CopyTree(tw::RegistryKeyId From, tw::RegistryKeyId To);

  tw::RegistryStore& store_;
};
