/*
 * Gives a key and value registry interface over a SQLite-backed store, with every SubKey placed
 * under kTW_RegistryBaseKey in the current-user root. Integers are stored as 4 little-endian
 * bytes, floats as 8-byte Binary values, and strings as UTF-8 with a trailing NUL. On reads, store
 * failures are reported through ReportProblem and the caller's default is returned, while a value
 * of the wrong type throws TW_RegistryError. On writes, every store failure becomes
 * TW_RegistryError. Transaction wraps a store transaction, and a reading one tolerates a store
 * that cannot begin or commit.
 */
#include "app/settings/registry.h"

#include <QtEndian>

#include <cstring>

#include "platform/sqlite_db.h"

using tw::RegistryKeyId;
using tw::RegistryRoot;
using tw::RegistryType;
using tw::RegistryValue;

namespace {

QString InvalidType(const QString& Name) {
  return QStringLiteral("Invalid data type for '%1'").arg(Name);
}
QString FailedToGet(const QString& Name) {
  return QStringLiteral("Failed to get data for '%1'").arg(Name);
}
QString FailedToSet(const QString& Name) {
  return QStringLiteral("Failed to set data for '%1'").arg(Name);
}

// Plain concatenation with no separator added, so the joined path depends on how
// kTW_RegistryBaseKey ends.
QString BaseKeyPlus(const QString& SubKey) { return kTW_RegistryBaseKey + SubKey; }

// A key path as the store compares it: its non-empty parts, case-folded, each followed by "\".
QString ComparableKey(const QString& Path) {
  // For example, "A\\b" and "a\B\" both become "a\b\". The trailing separator makes a prefix test
  // match whole parts only.
  QString result;
  for (const QString& part : Path.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
    result += part.toCaseFolded() + QLatin1Char('\\');
  return result;
}

QString ReadProblem(const QString& Name, const tw::SqliteError& e) {
  return QStringLiteral("The settings could not be read (%1: %2). Default settings are used where "
                        "a value could not be read.")
      .arg(Name, QString::fromUtf8(e.what()));
}

QByteArray Int32Bytes(qint32 Value) {
  QByteArray data(4, '\0');
  qToLittleEndian(Value, data.data());
  return data;
}

// The integer of a stored Integer value; shorter data is padded with zero bytes.
qint32 IntegerOf(const QString& Name, const RegistryValue& Value) {
  // The type is checked before the size, so a String value throws a type error. Data longer than 4
  // bytes fails, and shorter data reads as unsigned: one byte 0xFF gives 255, and empty data gives
  // 0.
  if (Value.Type != RegistryType::Integer) throw TW_RegistryError(InvalidType(Name));
  if (Value.Data.size() > 4) throw TW_RegistryError(FailedToGet(Name));
  char bytes[4] = {0, 0, 0, 0};
  std::memcpy(bytes, Value.Data.constData(), size_t(Value.Data.size()));
  return qFromLittleEndian<qint32>(bytes);
}

QString StringOf(const QString& Name, const RegistryValue& Value) {
  // Empty data returns "" before the type test, so an empty value of any type reads as an empty
  // string.
  if (Value.Data.isEmpty()) return QString();
  if (Value.Type != RegistryType::String && Value.Type != RegistryType::ExpandString)
    throw TW_RegistryError(InvalidType(Name));
  // Stops at the first NUL, which drops the terminator RegWriteStringAt appends and anything
  // stored after it.
  const qsizetype end = Value.Data.indexOf('\0');
  return QString::fromUtf8(end < 0 ? Value.Data : Value.Data.left(end));
}

}  // namespace

QString TW_JoinKey(const QString& Key, const QString& SubKey) {
  // For example, ("A", "") gives "A" and ("A", "B") gives "A\B".
  return SubKey.isEmpty() ? Key : Key + QLatin1Char('\\') + SubKey;
}

std::optional<RegistryKeyId> TW_Registry::OpenForRead(RegistryRoot Root, const QString& FullKey) {
  try {
    // Opening with creation enabled means a read can add the key to the store. If that fails, the
    // problem is reported and a read-only open is tried.
    return store_.OpenKey(Root, FullKey, true);
  } catch (const tw::SqliteError& e) {
    store_.ReportProblem(ReadProblem(FullKey, e));
    // A store that cannot create the key may still be able to read it.
    try {
      return store_.OpenKey(Root, FullKey, false);
    } catch (const tw::SqliteError&) {
      // Callers treat nullopt as a missing value and return their default.
      return std::nullopt;
    }
  }
}

std::optional<RegistryValue> TW_Registry::ReadValue(RegistryRoot Root, const QString& FullKey,
                                                    const QString& Name) {
  const std::optional<RegistryKeyId> key = OpenForRead(Root, FullKey);
  if (!key) return std::nullopt;
  try {
    return store_.Value(*key, Name);
  } catch (const tw::SqliteError& e) {
    store_.ReportProblem(ReadProblem(Name, e));
    return std::nullopt;
  }
}

void TW_Registry::WriteValue(RegistryRoot Root, const QString& FullKey, const QString& Name,
                             RegistryType Type, const QByteArray& Data) {
  try {
    const std::optional<RegistryKeyId> key = store_.OpenKey(Root, FullKey, true);
    // Because of this early return, a value the store will not place under a key is lost without
    // an exception, and a save still commits.
    if (!key) return;  // a key that cannot be opened: skipped without a message
    store_.SetValue(*key, Name, Type, Data);
  } catch (const tw::SqliteError&) {
    // This exception propagates out of the callers, so TTW_Observer::SaveToRegistry leaves before
    // its Commit.
    throw TW_RegistryError(FailedToSet(Name));
  }
}

bool TW_Registry::RegReadBool(const QString& SubKey, const QString& Name, bool Default) {
  const std::optional<RegistryValue> value = ReadValue(RegistryRoot::CurrentUser, BaseKeyPlus(SubKey), Name);
  // Booleans are Integer values, and any nonzero integer reads as true.
  return value ? IntegerOf(Name, *value) != 0 : Default;
}

int TW_Registry::RegReadInteger(const QString& SubKey, const QString& Name, int Default) {
  const std::optional<RegistryValue> value = ReadValue(RegistryRoot::CurrentUser, BaseKeyPlus(SubKey), Name);
  return value ? IntegerOf(Name, *value) : Default;
}

double TW_Registry::RegReadFloat(const QString& SubKey, const QString& Name, double Default) {
  const std::optional<RegistryValue> value = ReadValue(RegistryRoot::CurrentUser, BaseKeyPlus(SubKey), Name);
  if (!value) return Default;
  // Only an 8-byte Binary value is accepted, and anything else throws a type error rather than
  // returning the default.
  if (value->Type != RegistryType::Binary || value->Data.size() != 8)
    throw TW_RegistryError(InvalidType(Name));
  return qFromLittleEndian<double>(value->Data.constData());
}

QString TW_Registry::RegReadString(const QString& SubKey, const QString& Name, const QString& Default) {
  const std::optional<RegistryValue> value = ReadValue(RegistryRoot::CurrentUser, BaseKeyPlus(SubKey), Name);
  return value ? StringOf(Name, *value) : Default;
}

void TW_Registry::RegWriteBool(const QString& SubKey, const QString& Name, bool Value) {
  WriteValue(RegistryRoot::CurrentUser, BaseKeyPlus(SubKey), Name, RegistryType::Integer,
             Int32Bytes(Value ? 1 : 0));
}

void TW_Registry::RegWriteInteger(const QString& SubKey, const QString& Name, int Value) {
  WriteValue(RegistryRoot::CurrentUser, BaseKeyPlus(SubKey), Name, RegistryType::Integer,
             Int32Bytes(Value));
}

void TW_Registry::RegWriteFloat(const QString& SubKey, const QString& Name, double Value) {
  QByteArray data(8, '\0');
  qToLittleEndian(Value, data.data());
  WriteValue(RegistryRoot::CurrentUser, BaseKeyPlus(SubKey), Name, RegistryType::Binary, data);
}

void TW_Registry::RegWriteString(const QString& SubKey, const QString& Name, const QString& Value) {
  RegWriteStringAt(RegistryRoot::CurrentUser, BaseKeyPlus(SubKey), Name, Value);
}

RegistryType TW_Registry::RegGetDataType(RegistryRoot Root, const QString& SubKey, const QString& Name) {
  const std::optional<RegistryValue> value = ReadValue(Root, BaseKeyPlus(SubKey), Name);
  // An unreadable key or a missing value both give None.
  return value ? value->Type : RegistryType::None;
}

void TW_Registry::RegGetValueNames(RegistryRoot Root, const QString& SubKey, QStringList& List) {
  RegGetValueNamesAt(Root, BaseKeyPlus(SubKey), List);
}

void TW_Registry::RegGetValueNamesAt(RegistryRoot Root, const QString& FullKey, QStringList& List) {
  // The list is cleared first, so a missing key or a store error leaves it empty.
  List.clear();
  try {
    // Unlike the value reads, this open does not create the key.
    if (const std::optional<RegistryKeyId> key = store_.OpenKey(Root, FullKey, false))
      List = store_.ValueNames(*key);
  } catch (const tw::SqliteError& e) {
    store_.ReportProblem(ReadProblem(FullKey, e));
  }
}

QString TW_Registry::RegReadStringAt(RegistryRoot Root, const QString& Key, const QString& Name) {
  const std::optional<RegistryValue> value = ReadValue(Root, Key, Name);
  return value ? StringOf(Name, *value) : QString();
}

void TW_Registry::RegWriteStringAt(RegistryRoot Root, const QString& Key, const QString& Name,
                                   const QString& Value) {
  QByteArray data = Value.toUtf8();
  // StringOf cuts the string at this NUL on reading.
  data.append('\0');
  WriteValue(Root, Key, Name, RegistryType::String, data);
}

void TW_Registry::RegCreateKey(const QString& SubKey) {
  const QString full = BaseKeyPlus(SubKey);
  try {
    // OpenKey returns an id for an existing or newly created key. A nullopt result and a store
    // error both end at the throw below.
    if (store_.OpenKey(RegistryRoot::CurrentUser, full, true)) return;
  } catch (const tw::SqliteError&) {
  }
  throw TW_RegistryError(QStringLiteral("Failed to create key %1").arg(full));
}

bool TW_Registry::RegKeyExists(const QString& SubKey) {
  try {
    return store_.KeyExists(RegistryRoot::CurrentUser, BaseKeyPlus(SubKey));
  } catch (const tw::SqliteError& e) {
    // The problem is reported and the key counts as absent, so LoadCustomFormats skips that slot.
    store_.ReportProblem(ReadProblem(SubKey, e));
    return false;
  }
}

void TW_Registry::RegDeleteKey(const QString& SubKey) {
  try {
    // A key that does not exist is left alone without an error.
    if (const std::optional<RegistryKeyId> key =
            store_.OpenKey(RegistryRoot::CurrentUser, BaseKeyPlus(SubKey), false))
      store_.DeleteKey(*key);
  } catch (const tw::SqliteError&) {
    throw TW_RegistryError(FailedToSet(SubKey));
  }
}

void TW_Registry::CopyTree(RegistryKeyId From, RegistryKeyId To) {
  for (const tw::RegistryEntry& entry : store_.Values(From))
    store_.SetValue(To, entry.Name, entry.Value.Type, entry.Value.Data);
  // Copies depth first: a key's values, then each subkey, recreated under To with the same name.
  for (const auto& [id, name] : store_.SubKeys(From)) CopyTree(id, store_.CreateSubKey(To, name));
}

void TW_Registry::RegMoveKey(const QString& OldSubKey, const QString& NewSubKey, bool DeleteOld) {
  try {
    const QString newFull = BaseKeyPlus(NewSubKey);
    // A key moved into itself would be copied without end.
    if (ComparableKey(newFull).startsWith(ComparableKey(BaseKeyPlus(OldSubKey)))) return;
    const std::optional<RegistryKeyId> from =
        store_.OpenKey(RegistryRoot::CurrentUser, BaseKeyPlus(OldSubKey), false);
    // A missing source or an existing target ends the move silently, so existing data is never
    // merged or overwritten.
    if (!from || store_.KeyExists(RegistryRoot::CurrentUser, newFull)) return;
    // The copy and the deletion share one store transaction, and an error before Commit reaches
    // the catch and throws.
    tw::RegistryStore::Transaction tx(store_);
    const std::optional<RegistryKeyId> to = store_.OpenKey(RegistryRoot::CurrentUser, newFull, true);
    if (!to) return;
    CopyTree(*from, *to);
    if (DeleteOld) store_.DeleteKey(*from);
    tx.Commit();
  } catch (const tw::SqliteError&) {
    throw TW_RegistryError(FailedToSet(NewSubKey));
  }
}

void TW_Registry::RegRenameValue(const QString& SubKey, const QString& OldName, const QString& NewName) {
  // For example, "Foo" and "FOO" compare equal, so nothing is done.
  if (OldName.toCaseFolded() == NewName.toCaseFolded()) return;  // one and the same value
  try {
    const std::optional<RegistryKeyId> key =
        store_.OpenKey(RegistryRoot::CurrentUser, BaseKeyPlus(SubKey), true);
    if (!key) return;
    // When the new name already has a value, that value wins and the old value is simply deleted.
    if (store_.Value(*key, NewName)) {
      store_.DeleteValue(*key, OldName);
      return;
    }
    const std::optional<RegistryValue> old = store_.Value(*key, OldName);
    // A missing or empty old value is neither copied nor deleted.
    if (!old || old->Data.isEmpty()) return;
    tw::RegistryStore::Transaction tx(store_);
    store_.SetValue(*key, NewName, old->Type, old->Data);
    store_.DeleteValue(*key, OldName);
    tx.Commit();
  } catch (const tw::SqliteError&) {
    throw TW_RegistryError(FailedToSet(NewName));
  }
}

TW_Registry::Transaction::Transaction(TW_Registry& Registry, const QString& What, Purpose Kind)
    : what_(What), kind_(Kind) {
  try {
    // For a Reading transaction that cannot begin, tx_ stays null and the reads run outside any
    // transaction.
    tx_ = std::make_unique<tw::RegistryStore::Transaction>(Registry.store_);
  } catch (const tw::SqliteError&) {
    if (kind_ == Writing) throw TW_RegistryError(FailedToSet(What));
  }
}

TW_Registry::Transaction::~Transaction() = default;

void TW_Registry::Transaction::Commit() {
  // With no underlying transaction, Commit does nothing.
  if (!tx_) return;
  try {
    tx_->Commit();
  } catch (const tw::SqliteError&) {
    // A failed commit is silent for reading and throws only for writing.
    if (kind_ == Writing) throw TW_RegistryError(FailedToSet(what_));
  }
}
