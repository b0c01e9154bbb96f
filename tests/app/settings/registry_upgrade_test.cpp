// The registry upgrade: when each revision runs by its marker, the renames and the layout key
// move, and a revision the store refuses.
#include "app/settings/registry_upgrade.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtEndian>

#include <optional>

#include "app/engine/engine.h"
#include "app/settings/observer.h"
#include "app/settings/registry.h"
#include "common/registry_dump.h"
#include "common/scripted_prompter.h"
#include "platform/sqlite_db.h"

namespace {

using tw::RegistryRoot;

// The store is declared before registry, so it is fully constructed before registry is built from
// it, because members are initialized in declaration order.
struct Store {
  explicit Store(const QString& file = ":memory:") : store(file) {}
  tw::RegistryStore store;
  TW_Registry registry{store};

  // Lists the value names in creation order, which several tests compare against exact lists.
  QStringList Names(const QString& key) {
    QStringList names;
    registry.RegGetValueNames(RegistryRoot::CurrentUser, key, names);
    return names;
  }
  // The type check tells a missing marker apart from a stored 0, which RegReadInteger with a
  // default of 0 would give in both cases.
  std::optional<int> Marker(const QString& name) {
    if (registry.RegGetDataType(RegistryRoot::CurrentUser, kTW_RevisionsKey, name) == tw::RegistryType::None)
      return std::nullopt;
    return registry.RegReadInteger(kTW_RevisionsKey, name, 0);
  }
};

// On an empty store, the upgrade creates both keys with no values, writes 198 to both markers in
// the order Rev_0 then Rev_1, and a second run leaves a byte-identical dump.
TEST(RegistryUpgrade, AFirstStartCreatesBothKeysEmptyAndMarksBothRevisions) {
  Store s;
  EXPECT_TRUE(UpgradeRegistry(s.registry).ok());
  EXPECT_TRUE(s.registry.RegKeyExists("TTW_Observer"));
  EXPECT_TRUE(s.registry.RegKeyExists("TTW_FormLayout"));
  EXPECT_TRUE(s.Names("TTW_Observer").isEmpty());
  EXPECT_TRUE(s.Names("TTW_FormLayout").isEmpty());
  EXPECT_EQ(s.Marker("Rev_0"), 198);
  EXPECT_EQ(s.Marker("Rev_1"), 198);
  EXPECT_EQ(s.Names(kTW_RevisionsKey), QStringList({"Rev_0", "Rev_1"}));
  // Every later start only reads the markers.
  const QStringList before = DumpRegistry(s.store);
  EXPECT_TRUE(UpgradeRegistry(s.registry).ok());
  EXPECT_EQ(DumpRegistry(s.store), before);
}

// A revision runs when its marker is missing, 0, negative, not an integer or below its threshold.
TEST(RegistryUpgrade, EachRevisionRunsByItsMarkerAndThreshold) {
  // From the table, revision 0 runs below 191 and revision 1 runs below 192, so a marker of
  // exactly 191 runs only revision 1.
  struct Marker {
    const char* label;
    std::optional<int> value;  // nullopt: missing
    bool runs0;                // threshold 191
    bool runs1;                // threshold 192
  };
  const Marker markers[] = {
      {"missing", std::nullopt, true, true}, {"0", 0, true, true},       {"-5", -5, true, true},
      {"190", 190, true, true},              {"191", 191, false, true},  {"192", 192, false, false},
      {"198", 198, false, false},            {"huge", 1 << 30, false, false},
  };
  for (const Marker& m : markers) {
    for (const int revision : {0, 1}) {
      const QString name = revision == 0 ? "Rev_0" : "Rev_1";
      SCOPED_TRACE((name + " " + m.label).toStdString());
      // Each case gets a fresh in-memory store holding one old value for each revision, so one run
      // cannot affect another.
      Store s;
      if (m.value) s.registry.RegWriteInteger(kTW_RevisionsKey, name, *m.value);
      s.registry.RegWriteString("TTW_Observer", "author", "Ann");
      s.registry.RegWriteInteger("TTW_FormLayout_Record", "MainFormLayout_W", 800);
      // Each revision is called directly, without UpgradeRegistry, so only that revision's marker
      // is involved.
      revision == 0 ? UpgradeRevision0(s.registry) : UpgradeRevision1(s.registry);
      const bool runs = revision == 0 ? m.runs0 : m.runs1;
      if (revision == 0) {
        EXPECT_EQ(s.Names("TTW_Observer"), runs ? QStringList{"Params_Files_Author"} : QStringList{"author"});
      } else {
        EXPECT_EQ(s.registry.RegKeyExists("TTW_FormLayout_Record"), !runs);
        EXPECT_EQ(s.registry.RegReadInteger("TTW_FormLayout", "MainFormLayout_W", -1), runs ? 800 : -1);
      }
      // A revision that runs sets its marker to 198; one that is skipped leaves the marker exactly
      // as it was.
      EXPECT_EQ(s.Marker(name), runs ? std::optional<int>(198) : m.value);
    }
  }
  // A marker of another type counts as missing, and is replaced by a proper one.
  Store text;
  // A String marker holding "198" is treated as missing, so the revision runs and stores an
  // Integer 198.
  text.registry.RegWriteString(kTW_RevisionsKey, "Rev_0", "198");
  text.registry.RegWriteString("TTW_Observer", "author", "Ann");
  UpgradeRevision0(text.registry);
  EXPECT_EQ(text.Names("TTW_Observer"), QStringList{"Params_Files_Author"});
  EXPECT_EQ(text.Marker("Rev_0"), 198);
}

// Pins the exact rename table and its order, then checks that every old value is moved with its
// data.
TEST(RegistryUpgrade, TheFirstRevisionRenamesEveryOldValueInOrder) {
  const QStringList expected = {
      "ShellPickMode Params_Folders_PickMode",
      "OutputFolderFormat Params_Folders_RenameOptions",
      "subject Params_Folders_Subject",
      "ShellDivideFoldersinTree Params_Folders_DivideTree",
      "PutSubjectFirst Params_Folders_PutSubjectFirst",
      "RenameFormat Params_Files_RenameOptions",
      "author Params_Files_Author",
      "minor_subject Params_Files_MinorSubject",
      "AlwaysUseExif Params_Exif_UseAvailable",
      "Exif_minimumYear Params_Exif_MinimumYear",
  };
  QStringList table;
  for (const auto& [oldName, newName] : TW_Revision0Renames())
    table.append(QString::fromUtf16(oldName) + " " + QString::fromUtf16(newName));
  EXPECT_EQ(table, expected);

  // Each old value takes its new name with its type and data.
  Store s;
  int n = 0;
  for (const auto& [oldName, newName] : TW_Revision0Renames())
    s.registry.RegWriteInteger("TTW_Observer", QString::fromUtf16(oldName), ++n);
  UpgradeRegistry(s.registry);
  n = 0;
  QStringList renamed;
  for (const auto& [oldName, newName] : TW_Revision0Renames()) {
    renamed.append(QString::fromUtf16(newName));
    EXPECT_EQ(s.registry.RegReadInteger("TTW_Observer", QString::fromUtf16(newName), -1), ++n);
  }
  // The new names are created one by one in table order, and the old ones are removed, so the
  // listing follows the table.
  EXPECT_EQ(s.Names("TTW_Observer"), renamed);
}

TEST(RegistryUpgrade, RenamesIgnoreCaseAndNeverOverwriteACurrentValue) {
  Store s;
  s.registry.RegWriteString("TTW_Observer", "author", "Old");
  s.registry.RegWriteString("TTW_Observer", "Params_Files_Author", "New");
  s.registry.RegWriteString("TTW_Observer", "MINOR_SUBJECT", "Beach");
  // Both ShellPickMode and Params_Files_PickMode are present before the upgrade, so the expected
  // result below shows the engine reading the new name rather than the old value.
  s.registry.RegWriteInteger("TTW_Observer", "ShellPickMode", 3);
  s.registry.RegWriteInteger("TTW_Observer", "Params_Files_PickMode", 9);
  UpgradeRegistry(s.registry);
  EXPECT_EQ(s.registry.RegReadString("TTW_Observer", "Params_Files_Author", ""), "New");
  EXPECT_EQ(s.registry.RegReadString("TTW_Observer", "Params_Files_MinorSubject", ""), "Beach");
  EXPECT_EQ(s.registry.RegReadInteger("TTW_Observer", "Params_Folders_PickMode", -1), 3);
  // When a new name already exists, the old value is dropped and the current one is kept. The
  // renamed values Params_Folders_PickMode and Params_Files_MinorSubject are appended in table
  // order, after the two values that were already present.
  EXPECT_EQ(s.Names("TTW_Observer"),
            QStringList({"Params_Files_Author", "Params_Files_PickMode", "Params_Folders_PickMode",
                         "Params_Files_MinorSubject"}));
  // The old folder pick mode is kept under its new name, not taken over as the pick mode.
  ScriptedPrompter prompter;
  TTW_Engine engine(s.registry, prompter);
  engine.LoadParams("TTW_Observer", "");
  // The engine reads 9 from Params_Files_PickMode, not the 3 moved to Params_Folders_PickMode.
  EXPECT_EQ(engine.Params.PickMode, 9);
}

TEST(RegistryUpgrade, AnOldMinimumYearIsLoadedUnderItsNewName) {
  Store s;
  s.registry.RegWriteInteger("TTW_Observer", "Exif_minimumYear", 1990);
  EXPECT_TRUE(UpgradeRegistry(s.registry).ok());
  ScriptedPrompter prompter;
  TTW_Engine engine(s.registry, prompter);
  TTW_Observer observer(engine);
  // The observer must find 1990 under Params_Exif_MinimumYear after revision 0 has renamed
  // Exif_minimumYear.
  observer.LoadFromRegistry();
  EXPECT_EQ(observer.GetMinimumYear(), 1990);
}

TEST(RegistryUpgrade, TheOldLayoutKeyMovesWithItsSubKeysOrGivesWayToTheCurrentOne) {
  Store moved;
  moved.registry.RegWriteInteger("TTW_FormLayout_Record", "MainFormLayout_W", 800);
  moved.registry.RegWriteString("TTW_FormLayout_Record\\Nested", "Deep", "x");
  UpgradeRegistry(moved.registry);
  EXPECT_FALSE(moved.registry.RegKeyExists("TTW_FormLayout_Record"));
  EXPECT_EQ(moved.registry.RegReadInteger("TTW_FormLayout", "MainFormLayout_W", -1), 800);
  EXPECT_EQ(moved.registry.RegReadString("TTW_FormLayout\\Nested", "Deep", ""), "x");

  Store both;
  both.registry.RegWriteInteger("TTW_FormLayout_Record", "MainFormLayout_W", 800);
  both.registry.RegWriteString("TTW_FormLayout_Record\\Nested", "Deep", "x");
  both.registry.RegWriteInteger("TTW_FormLayout", "MainFormLayout_W", 1024);
  // When both layout keys exist, the old key and all its subkeys are deleted and the current key
  // keeps only its own value, 1024.
  UpgradeRegistry(both.registry);
  EXPECT_FALSE(both.registry.RegKeyExists("TTW_FormLayout_Record"));
  EXPECT_FALSE(both.registry.RegKeyExists("TTW_FormLayout_Record\\Nested"));
  EXPECT_EQ(both.Names("TTW_FormLayout"), QStringList{"MainFormLayout_W"});
  EXPECT_EQ(both.registry.RegReadInteger("TTW_FormLayout", "MainFormLayout_W", -1), 1024);

  Store neither;
  // With neither key present, the last argument alone decides whether the target key is created.
  MoveOldKey(neither.registry, "Old", "New", false);
  EXPECT_FALSE(neither.registry.RegKeyExists("New"));
  MoveOldKey(neither.registry, "Old", "New", true);
  EXPECT_TRUE(neither.registry.RegKeyExists("New"));
}

// The store really refuses a write of one revision (a trigger of the file aborts it): nothing of
// that revision stays, its marker is not written, the other revision still runs, the user is told
// once, and the next start runs the refused revision again.
TEST(RegistryUpgrade, ARevisionTheStoreRefusesIsReportedOnceAndRunsAgainAtTheNextStart) {
  // The store is file-based so that a second connection can add a trigger to the same database
  // between the store's openings.
  QTemporaryDir dir;
  const QString path = dir.path() + "/registry.sqlite";
  {
    Store s(path);
    s.registry.RegWriteString("TTW_Observer", "author", "Ann");
    s.registry.RegWriteString("TTW_Observer", "subject", "Trip");
    s.registry.RegWriteInteger("TTW_FormLayout_Record", "MainFormLayout_W", 800);
  }
  {
    // The trigger aborts any insert of a value named Params_Files_Author, making revision 0 fail
    // partway through its table.
    tw::SqliteDb other = tw::SqliteDb::Open(path, tw::SqliteDb::OpenMode::ReadWrite);
    other.Exec("CREATE TRIGGER refuse BEFORE INSERT ON reg_value WHEN new.name = 'Params_Files_Author' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  {
    Store s(path);
    const tw::Status status = UpgradeRegistry(s.registry);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(),
              "The stored settings could not be brought up to date (Failed to set data for "
              "'Params_Files_Author'). Tarnwick will try again at its next start.");
    // "subject" comes before "author" in the table and was already renamed when the failure
    // happened. The rollback restores both old names in their original creation order.
    EXPECT_EQ(s.Names("TTW_Observer"), QStringList({"author", "subject"}));  // "subject" renamed back
    EXPECT_EQ(s.Marker("Rev_0"), std::nullopt);
    // Revision 1 runs independently of the failed revision 0 and is still marked.
    EXPECT_EQ(s.Marker("Rev_1"), 198);
    EXPECT_EQ(s.registry.RegReadInteger("TTW_FormLayout", "MainFormLayout_W", -1), 800);
  }
  {
    tw::SqliteDb other = tw::SqliteDb::Open(path, tw::SqliteDb::OpenMode::ReadWrite);
    // Once the trigger is dropped, the next start reruns revision 0. The new names are then listed
    // in table order, with the subject first.
    other.Exec("DROP TRIGGER refuse");
  }
  Store s(path);
  EXPECT_TRUE(UpgradeRegistry(s.registry).ok());
  EXPECT_EQ(s.Names("TTW_Observer"), QStringList({"Params_Folders_Subject", "Params_Files_Author"}));
  EXPECT_EQ(s.Marker("Rev_0"), 198);
}

}  // namespace
