// The registry routines over the settings store: encodings and the exact error texts, creation
// order and spelling, key operations, transactions, and a store file that cannot be used.
#include "app/settings/registry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <type_traits>

#include "common/sandbox_home.h"

using tw::RegistryRoot;
using tw::RegistryType;

namespace {

const QString kKey = QStringLiteral("Tests\\Matrix");

// Encodes v as four little-endian bytes, the layout that Integer and Boolean values are checked
// against below; for example, 5 gives the bytes 05 00 00 00 and -7 gives F9 FF FF FF.
QByteArray Dword(qint32 v) {
  QByteArray d(4, '\0');
  qToLittleEndian(v, d.data());
  return d;
}

// Encodes v as the eight little-endian bytes of the double; Float values are expected in the store
// as Binary values of exactly this form.
QByteArray DoubleBytes(double v) {
  QByteArray d(8, '\0');
  qToLittleEndian(v, d.data());
  return d;
}

// Puts a raw value, as another program or an older version could have left it.
void PutRaw(tw::RegistryStore& store, const QString& subKey, const QString& name, RegistryType type,
            const QByteArray& data) {
  // The key is opened with create set to true under kTW_RegistryBaseKey on the CurrentUser root,
  // and the data goes straight through the store rather than through TW_Registry, so no encoding
  // or check is applied. Because the helper returns void, a failing ASSERT_TRUE ends only this
  // helper and not the calling test.
  const auto key = store.OpenKey(RegistryRoot::CurrentUser, kTW_RegistryBaseKey + subKey, true);
  ASSERT_TRUE(key);
  store.SetValue(*key, name, type, data);
}

// What a read gave: the value as text, or the text of the error it raised.
template <typename F>
QString ReadOutcome(F read) {
  // Only TW_RegistryError is turned into text; any other exception escapes and fails the test.
  try {
    const auto v = read();
    // decltype of a const auto local keeps the const, so the checks compare against const bool and
    // const QString. Every other result (int, double) falls through to QString::number, so 2.5
    // gives "2.5" and -7 gives "-7".
    if constexpr (std::is_same_v<decltype(v), const bool>) return v ? "true" : "false";
    else if constexpr (std::is_same_v<decltype(v), const QString>) return "\"" + v + "\"";
    else return QString::number(v);
  } catch (const TW_RegistryError& e) {
    return "error: " + e.message();
  }
}

// Each row stores one raw value and states what each typed read must give, with "E" standing for
// the type-mismatch error. Rows worth noting: an 8-byte Binary reads as a float but a 7-byte one
// is refused, an empty Binary reads as an empty string, a string stops at its first NUL, and a
// string without a terminator still reads whole. A 6-byte Integer gives a different error for
// Boolean and Integer reads than for Float and String reads.
TEST(Registry, EachStoredTypeReadAsEachKindGivesTheValueOrTheExactError) {
  struct Row {
    const char* name;
    RegistryType type;
    QByteArray data;
    const char* asBool;
    const char* asInteger;
    const char* asFloat;
    const char* asString;
  };
  // The %1 is filled with the row's value name by the expect lambda below.
  const QString inv = "error: Invalid data type for '%1'";
  const Row rows[] = {
      {"Dword5", RegistryType::Integer, Dword(5), "true", "5", "E", "E"},
      {"Dword0", RegistryType::Integer, Dword(0), "false", "0", "E", "E"},
      {"DwordNeg", RegistryType::Integer, Dword(-7), "true", "-7", "E", "E"},
      {"Bin8", RegistryType::Binary, DoubleBytes(2.5), "E", "E", "2.5", "E"},
      {"Bin7", RegistryType::Binary, QByteArray(7, 'x'), "E", "E", "E", "E"},
      {"Sz", RegistryType::String, QByteArray("abc\0", 4), "E", "E", "E", "\"abc\""},
      {"Expand", RegistryType::ExpandString, QByteArray("%HOME%\\x\0", 9), "E", "E", "E",
       "\"%HOME%\\x\""},
      {"EmptyBin", RegistryType::Binary, QByteArray(), "E", "E", "E", "\"\""},
      {"SzNul", RegistryType::String, QByteArray("ab\0cd\0", 6), "E", "E", "E", "\"ab\""},
      {"SzNoTerminator", RegistryType::String, QByteArray("xyz"), "E", "E", "E", "\"xyz\""},
      {"Dword6Bytes", RegistryType::Integer, QByteArray(6, '\1'),
       "error: Failed to get data for 'Dword6Bytes'", "error: Failed to get data for 'Dword6Bytes'",
       "E", "E"},
  };
  // The store is in memory, so every test starts from an empty store.
  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  // All rows are stored before any read, so each read runs with every other row present in the
  // same key.
  for (const Row& r : rows) PutRaw(store, kKey, r.name, r.type, r.data);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const QString name = r.name;
    // For example, "E" for the row Bin7 becomes "error: Invalid data type for 'Bin7'", while any
    // other text is expected verbatim.
    auto expect = [&](const char* e) { return QString(e) == "E" ? inv.arg(name) : QString(e); };
    EXPECT_EQ(ReadOutcome([&] { return reg.RegReadBool(kKey, name, false); }), expect(r.asBool));
    EXPECT_EQ(ReadOutcome([&] { return reg.RegReadInteger(kKey, name, 99); }), expect(r.asInteger));
    EXPECT_EQ(ReadOutcome([&] { return reg.RegReadFloat(kKey, name, 9.5); }), expect(r.asFloat));
    EXPECT_EQ(ReadOutcome([&] { return reg.RegReadString(kKey, name, "dflt"); }), expect(r.asString));
    // After all four reads, including those that raised errors, the stored type must still be the
    // one PutRaw wrote.
    EXPECT_EQ(reg.RegGetDataType(RegistryRoot::CurrentUser, kKey, name), r.type);
  }
}

// Checks the raw bytes each write leaves. A Boolean true is stored as the Integer 1, a Float as an
// 8-byte Binary, and a String as UTF-8 followed by one NUL.
TEST(Registry, WritesUseTheDocumentedEncodingsAndReadBack) {
  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  reg.RegWriteBool(kKey, "B", true);
  reg.RegWriteInteger(kKey, "I", -123456);
  reg.RegWriteFloat(kKey, "F", 45123.75);
  reg.RegWriteString(kKey, "S", QString::fromUtf8("Zoë ü"));
  reg.RegWriteString(kKey, "Empty", "");
  const auto key = store.OpenKey(RegistryRoot::CurrentUser, kTW_RegistryBaseKey + kKey, false);
  ASSERT_TRUE(key);
  EXPECT_EQ(store.Value(*key, u"B")->Data, Dword(1));
  EXPECT_EQ(store.Value(*key, u"I")->Data, Dword(-123456));
  EXPECT_EQ(store.Value(*key, u"F")->Type, RegistryType::Binary);
  EXPECT_EQ(store.Value(*key, u"F")->Data, DoubleBytes(45123.75));
  // "Zoë ü" is 7 UTF-8 bytes (ë and ü take two each), so 8 bytes are expected with the terminator.
  EXPECT_EQ(store.Value(*key, u"S")->Data, QString::fromUtf8("Zoë ü").toUtf8() + '\0');
  EXPECT_EQ(store.Value(*key, u"Empty")->Data, QByteArray(1, '\0'));  // the terminator only
  EXPECT_TRUE(reg.RegReadBool(kKey, "B", false));
  EXPECT_EQ(reg.RegReadInteger(kKey, "I", 0), -123456);
  EXPECT_EQ(reg.RegReadFloat(kKey, "F", 0), 45123.75);
  // The value was written as "S", so this read shows that value names match regardless of case.
  EXPECT_EQ(reg.RegReadString(kKey, "s", "x"), QString::fromUtf8("Zoë ü"));  // any case
  EXPECT_EQ(reg.RegReadString(kKey, "Empty", "x"), "");
  // A Boolean stored as 5 reads true and is written back as 1.
  PutRaw(store, kKey, "Five", RegistryType::Integer, Dword(5));
  // The read turns the stored 5 into true, and the write stores it back as the canonical Dword 1.
  reg.RegWriteBool(kKey, "Five", reg.RegReadBool(kKey, "Five", false));
  EXPECT_EQ(store.Value(*key, u"Five")->Data, Dword(1));
}

TEST(Registry, AReadOfAMissingValueGivesTheDefaultAndLeavesItsKeyBehind) {
  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  // Key lookups also ignore case, which is why "fresh" is later found for "Fresh\\Key".
  EXPECT_FALSE(reg.RegKeyExists("Fresh\\Key"));
  EXPECT_EQ(reg.RegReadInteger("Fresh\\Key", "Missing", 42), 42);
  EXPECT_EQ(reg.RegReadString("Fresh\\Key", "Missing", "d"), "d");
  EXPECT_TRUE(reg.RegKeyExists("Fresh\\Key"));
  EXPECT_TRUE(reg.RegKeyExists("fresh"));
  // Listing value names never creates the key.
  QStringList names{"stale"};
  reg.RegGetValueNames(RegistryRoot::CurrentUser, "Never\\There", names);
  EXPECT_TRUE(names.isEmpty());
  EXPECT_FALSE(reg.RegKeyExists("Never"));
  // For a missing value, the At variant gives an empty string, because it takes no default
  // argument.
  EXPECT_EQ(reg.RegReadStringAt(RegistryRoot::CurrentUser, "Some\\Run", "Tarnwick"), "");
  EXPECT_EQ(reg.RegGetDataType(RegistryRoot::CurrentUser, "Fresh\\Key", "Missing"), RegistryType::None);
  // An empty SubKey is the base key itself.
  reg.RegWriteInteger("", "AtBase", 3);
  EXPECT_EQ(reg.RegReadInteger("", "atbase", 0), 3);
  // This is a full path from the root, and it is expected to name the base key itself. The value
  // keeps the spelling it was written with, "AtBase", even though it was read as "atbase".
  reg.RegGetValueNamesAt(RegistryRoot::CurrentUser, "Software\\Brindlecove\\Tarnwick\\1", names);
  EXPECT_EQ(names, QStringList{"AtBase"});
}

// Value names are listed in the order they were first created, with their first spelling. Writing
// "bRAVO" as a float changes only the type and data of the existing value "Bravo": its place in
// the list and its spelling stay.
TEST(Registry, ValuesAreListedInCreationOrderWithTheirFirstSpelling) {
  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  reg.RegWriteString(kKey, "Bravo", "1");
  reg.RegWriteInteger(kKey, "Alpha", 2);
  reg.RegWriteBool(kKey, "Charlie", true);
  reg.RegWriteFloat(kKey, "bRAVO", 1.5);  // the same value, now a float
  QStringList names;
  reg.RegGetValueNames(RegistryRoot::CurrentUser, kKey, names);
  EXPECT_EQ(names, (QStringList{"Bravo", "Alpha", "Charlie"}));
  EXPECT_EQ(reg.RegGetDataType(RegistryRoot::CurrentUser, kKey, "BRAVO"), RegistryType::Binary);
  EXPECT_EQ(reg.RegReadFloat(kKey, "bravo", 0), 1.5);
}

// A key name and a value name full of quote marks and SQL text must be stored and read back
// verbatim, and a value under another key must be left intact.
TEST(Registry, NamesWithQuotesAndSqlReachTheStoreAsPlainText) {
  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  const QString evil = "x'); DROP TABLE reg_value; --";
  const QString key = "K\"'; DELETE FROM reg_key; --";
  reg.RegWriteString(key, evil, evil);
  reg.RegWriteString(kKey, "Other", "kept");
  EXPECT_EQ(reg.RegReadString(key, evil, ""), evil);
  EXPECT_EQ(reg.RegReadString(kKey, "Other", ""), "kept");
}

TEST(Registry, RenameValueCoversItsFourCases) {
  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  // 1. Both present: the old one goes, the new one keeps its data.
  reg.RegWriteString("R", "Old", "old");
  reg.RegWriteString("R", "New", "new");
  reg.RegRenameValue("R", "Old", "New");
  EXPECT_EQ(reg.RegReadString("R", "New", ""), "new");
  EXPECT_EQ(reg.RegGetDataType(RegistryRoot::CurrentUser, "R", "Old"), RegistryType::None);
  // 2. Only the old one, with data: moved with its type.
  reg.RegWriteInteger("R", "Count", 7);
  // "COUNT" finds "Count" because names are matched regardless of case.
  reg.RegRenameValue("R", "COUNT", "Total");
  EXPECT_EQ(reg.RegReadInteger("R", "Total", 0), 7);
  EXPECT_EQ(reg.RegGetDataType(RegistryRoot::CurrentUser, "R", "Count"), RegistryType::None);
  // 3. The old one holds no byte: nothing changes.
  PutRaw(store, "R", "Hollow", RegistryType::Binary, QByteArray());
  reg.RegRenameValue("R", "Hollow", "Filled");
  EXPECT_EQ(reg.RegGetDataType(RegistryRoot::CurrentUser, "R", "Hollow"), RegistryType::Binary);
  EXPECT_EQ(reg.RegGetDataType(RegistryRoot::CurrentUser, "R", "Filled"), RegistryType::None);
  // An empty string still holds its terminator, so it moves.
  reg.RegWriteString("R", "Blank", "");
  reg.RegRenameValue("R", "Blank", "Blank2");
  EXPECT_EQ(reg.RegGetDataType(RegistryRoot::CurrentUser, "R", "Blank2"), RegistryType::String);
  // 4. Neither present: nothing, but the key exists afterwards.
  reg.RegRenameValue("Made\\ByRename", "A", "B");
  EXPECT_TRUE(reg.RegKeyExists("Made\\ByRename"));
  // Names equal but for case are one value: it stays.
  reg.RegWriteString("R", "Author", "Ann");
  // The two names differ only in case, so they name the same value, which keeps both its data and
  // its first spelling.
  reg.RegRenameValue("R", "AUTHOR", "author");
  EXPECT_EQ(reg.RegReadString("R", "Author", ""), "Ann");
}

TEST(Registry, MoveKeyCopiesATreeOnlyOntoAMissingKeyAndDeleteRemovesTheTree) {
  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  reg.RegWriteString("Old", "Top", "t");
  reg.RegWriteInteger("Old\\Child", "N", 1);
  reg.RegWriteFloat("Old\\Child\\Grand", "F", 2.5);
  // The move copies the whole tree, nested keys included, and the final true removes the source
  // afterwards.
  reg.RegMoveKey("Old", "Moved\\Here", true);
  EXPECT_FALSE(reg.RegKeyExists("Old"));
  EXPECT_EQ(reg.RegReadString("Moved\\Here", "Top", ""), "t");
  EXPECT_EQ(reg.RegReadInteger("Moved\\Here\\Child", "N", 0), 1);
  EXPECT_EQ(reg.RegReadFloat("Moved\\Here\\Child\\Grand", "F", 0), 2.5);

  // Onto an existing key: nothing is copied and both stay.
  reg.RegWriteString("Source", "A", "a");
  reg.RegWriteString("Target", "B", "b");
  // Source and target names are matched regardless of case; because the target already exists,
  // nothing is copied and nothing is deleted.
  reg.RegMoveKey("source", "TARGET", true);
  EXPECT_TRUE(reg.RegKeyExists("Source"));
  EXPECT_EQ(reg.RegGetDataType(RegistryRoot::CurrentUser, "Target", "A"), RegistryType::None);
  // Without DeleteOld the source stays; a key moved into itself is refused.
  reg.RegMoveKey("Source", "Copy", false);
  EXPECT_EQ(reg.RegReadString("Copy", "A", ""), "a");
  EXPECT_TRUE(reg.RegKeyExists("Source"));
  // A target inside the source itself is refused: no target key is made and the source stays.
  reg.RegMoveKey("Source", "Source\\Inner", true);
  EXPECT_FALSE(reg.RegKeyExists("Source\\Inner"));
  EXPECT_TRUE(reg.RegKeyExists("Source"));

  // Deleting a key also removes every key below it, down to Grand.
  reg.RegDeleteKey("Moved");
  EXPECT_FALSE(reg.RegKeyExists("Moved\\Here\\Child\\Grand"));
  EXPECT_FALSE(reg.RegKeyExists("Moved"));
  reg.RegDeleteKey("Not\\There");  // nothing to do
}

// Every call on the LocalMachine root is expected to do nothing: the write is dropped, reads give
// empty or None, listing gives no names, and no problem is recorded. The same path under
// CurrentUser works, with case-insensitive key and value names.
TEST(Registry, TheMachineWideRootNeverOpens) {
  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  reg.RegWriteStringAt(RegistryRoot::LocalMachine, "SOFTWARE\\Run", "Tarnwick", "x");
  EXPECT_EQ(reg.RegReadStringAt(RegistryRoot::LocalMachine, "SOFTWARE\\Run", "Tarnwick"), "");
  EXPECT_EQ(reg.RegGetDataType(RegistryRoot::LocalMachine, "", "Tarnwick"), RegistryType::None);
  QStringList names;
  reg.RegGetValueNamesAt(RegistryRoot::LocalMachine, "SOFTWARE\\Run", names);
  EXPECT_TRUE(names.isEmpty());
  EXPECT_TRUE(store.FirstProblem().isEmpty());  // not a problem: simply no access
  reg.RegWriteStringAt(RegistryRoot::CurrentUser, "SOFTWARE\\Run", "Tarnwick", "y");
  EXPECT_EQ(reg.RegReadStringAt(RegistryRoot::CurrentUser, "software\\run", "TARNWICK"), "y");
}

TEST(Registry, OverlongNamesAreRefused) {
  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  // One character over the key name limit is enough to make the key unusable.
  const QString longKey(tw::kRegistryKeyNameLimit + 1, QChar('k'));
  reg.RegWriteString(longKey, "A", "a");  // a key that cannot be opened: skipped
  EXPECT_EQ(reg.RegReadString(longKey, "A", "dflt"), "dflt");
  // Plain writes and reads skip a key that cannot be opened, but an explicit creation throws.
  EXPECT_THROW(reg.RegCreateKey(longKey), TW_RegistryError);
  const QString longName(tw::kRegistryValueNameLimit + 1, QChar('v'));
  try {
    reg.RegWriteString("K", longName, "x");
    ADD_FAILURE() << "no error";
  } catch (const TW_RegistryError& e) {
    // An overlong value name raises the same "Failed to set data" text that a refused write gives
    // in the upgrade tests.
    EXPECT_EQ(e.message(), "Failed to set data for '" + longName + "'");
  }
}

// Nested transactions. In the first block, the outer transaction is never committed, so everything
// inside it is rolled back, even the inner work that was committed. In the second block, only the
// inner transaction goes uncommitted, so only its work is undone, and the outer commit keeps
// everything written before and after it.
TEST(Registry, ATransactionThatIsNotCommittedLeavesNothing) {
  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  reg.RegWriteInteger("T", "Before", 1);
  {
    TW_Registry::Transaction tx(reg, "T");
    reg.RegWriteInteger("T", "Before", 2);
    reg.RegWriteInteger("T\\New", "Inside", 3);
    {
      TW_Registry::Transaction inner(reg, "T");
      reg.RegWriteInteger("T", "Inner", 4);
      inner.Commit();
    }
  }
  // The overwrite to 2 inside the abandoned transaction is undone, so the earlier 1 is back.
  EXPECT_EQ(reg.RegReadInteger("T", "Before", 0), 1);
  EXPECT_FALSE(reg.RegKeyExists("T\\New"));
  EXPECT_EQ(reg.RegGetDataType(RegistryRoot::CurrentUser, "T", "Inner"), RegistryType::None);
  {
    TW_Registry::Transaction tx(reg, "T");
    reg.RegWriteInteger("T\\New", "Inside", 3);
    {
      TW_Registry::Transaction inner(reg, "T");
      reg.RegWriteInteger("T\\New\\Deep", "Gone", 5);
    }  // the inner savepoint is rolled back, the outer work stays
    reg.RegWriteInteger("T\\New", "After", 6);
    tx.Commit();
  }
  EXPECT_EQ(reg.RegReadInteger("T\\New", "Inside", 0), 3);
  EXPECT_EQ(reg.RegReadInteger("T\\New", "After", 0), 6);
  EXPECT_FALSE(reg.RegKeyExists("T\\New\\Deep"));
}

// Runs with a sandboxed home directory. The default file must sit in the tarnwick folder of the
// config directory, be readable and writable only by its owner, sit in a folder closed to group
// and others, and keep its values after the store is closed and reopened.
TEST(RegistryFile, LivesPrivatelyInTheConfigFolderAndKeepsItsDataAcrossReopens) {
  QTemporaryDir dir;
  SandboxHome sandbox(dir.path());
  const QString path = tw::RegistryStore::DefaultFilePath();
  EXPECT_EQ(path, sandbox.Config() + "/tarnwick/registry.sqlite");
  {
    tw::RegistryStore store(path);
    ASSERT_TRUE(store.IsUsable()) << store.FirstProblem().toStdString();
    TW_Registry reg(store);
    reg.RegWriteString("TTW_Observer", "SrcPath", "/media/card/");
    reg.RegWriteInteger("TTW_Observer", "ImportMode", 0);
  }
  EXPECT_EQ(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
  const QFile::Permissions folder = QFile::permissions(sandbox.Config() + "/tarnwick");
  EXPECT_FALSE(folder & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther));
  tw::RegistryStore again(path);
  TW_Registry reg(again);
  EXPECT_EQ(reg.RegReadString("TTW_Observer", "SrcPath", ""), "/media/card/");
  EXPECT_EQ(reg.RegReadInteger("TTW_Observer", "ImportMode", 1), 0);
}

TEST(RegistryFile, ADamagedFileGivesDefaultsSkipsWritesAndIsReportedOnceAndKept) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/registry.sqlite";
  // A header that looks valid, followed by filler bytes, is expected to be rejected when the store
  // opens.
  QByteArray junk = "SQLite format 3";  // looks like a database at first glance
  junk.append(QByteArray(4096, '\x5a'));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(junk);
  }
  tw::RegistryStore store(path);
  EXPECT_FALSE(store.IsUsable());
  QStringList told;
  // The handler is installed only after the failed open, yet exactly one message is expected
  // across all the reads, writes, creations and transactions that follow.
  store.SetProblemHandler([&](const QString& m) { told.append(m); });
  TW_Registry reg(store);
  EXPECT_EQ(reg.RegReadInteger("TTW_Observer", "ImportMode", 1), 1);
  EXPECT_EQ(reg.RegReadString("TTW_Observer", "SrcPath", "dflt"), "dflt");
  reg.RegWriteInteger("TTW_Observer", "ImportMode", 0);  // skipped
  EXPECT_FALSE(reg.RegKeyExists("TTW_Observer"));
  // Like an overlong key, an unusable store makes plain reads and writes fall back quietly, but
  // makes explicit key creation throw.
  EXPECT_THROW(reg.RegCreateKey("Any"), TW_RegistryError);
  {
    TW_Registry::Transaction tx(reg, "Any");  // nothing to begin
    tx.Commit();
  }
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].startsWith("The settings file " + path + " cannot be used")) << told[0].toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The store must not repair, replace or truncate the damaged file.
  EXPECT_EQ(f.readAll(), junk);  // the user's file is left as it was
}

TEST(RegistryFile, AFolderInPlaceOfTheFileIsReportedOnce) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/registry.sqlite";
  ASSERT_TRUE(QDir().mkpath(path));
  QStringList told;
  tw::RegistryStore store(path);
  store.SetProblemHandler([&](const QString& m) { told.append(m); });
  // A problem is already recorded from the open, so this second report must not reach the handler.
  store.ReportProblem("a second problem");
  EXPECT_EQ(told.size(), 1);
  EXPECT_FALSE(store.IsUsable());
}

}  // namespace
