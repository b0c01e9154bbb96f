// The settings store over real files it must not use (another program's database, its own table
// names with other columns or without a UNIQUE constraint, a folder or link in place of the file or
// of a side file, another program's database in WAL mode, with or without its log): it says so
// once, saying what to do, gives nothing and writes nothing, so the file and its folder stay
// exactly as they were, and so does a file elsewhere that a link in the folder points at. A file
// refused for what is in it is to be moved away with its side files, after which the store saves
// again.
// A log beside no database, or an empty one, is refused the same way, and so is a rollback journal
// beside any file or none, and a store of its own that is damaged; the message names the side file
// and says to move it away, and once it is moved the store saves again. A store of its own never
// has a rollback journal beside it, not even for a moment, nor after a process killed in the
// middle of a change.
// And the files it may use: none yet, an empty one, an empty database, its own tables (some of
// them, or written with other blanks), its own store left with its log by a killed process.
#include "platform/registry_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/folder_snapshot.h"
#include "common/settings_store_files.h"
#include "platform/sqlite_db.h"

namespace {

using tw::RegistryRoot;
using tw::RegistryStore;
using tw::RegistryType;
using tw::SqliteDb;

const QString kKeyPath = QStringLiteral("Software\\Tests");

void Exec(const QString& path, const QString& sql) {
  SqliteDb db = SqliteDb::Open(path, SqliteDb::OpenMode::ReadWriteCreate);
  db.Exec(sql);
}

void ExecInWal(const QString& path, const QString& sql) {
  SqliteDb db = SqliteDb::Open(path, SqliteDb::OpenMode::ReadWriteCreate);
  db.EnableWal();
  db.Exec(sql);
}

// A store of the program's own, holding one value.
void MakeOwnStore(const QString& path) {
  RegistryStore store(path);
  ASSERT_TRUE(store.IsUsable()) << store.FirstProblem().toStdString();
  const auto key = store.OpenKey(RegistryRoot::CurrentUser, kKeyPath, true);
  ASSERT_TRUE(key);
  store.SetValue(*key, QStringLiteral("Kept"), RegistryType::String, "before");
}

// The program's own store with the page that holds its values overwritten, as a failing disk
// leaves it: the file opens and its schema reads as the store's own; only its values are gone.
void MakeOwnStoreWithADamagedValuePage(const QString& path) {
  ASSERT_NO_FATAL_FAILURE(MakeOwnStore(path));
  qint64 page = 0, size = 0;
  {
    SqliteDb db = SqliteDb::Open(path, SqliteDb::OpenMode::ReadWrite);
    page = db.QueryText(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='reg_value'"))
               .toLongLong();
    size = db.QueryText(QStringLiteral("PRAGMA page_size")).toLongLong();
  }
  ASSERT_GT(page, 1);
  ASSERT_GT(size, 0);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.seek((page - 1) * size));
  ASSERT_EQ(file.write(QByteArray(size, 'Z')), size);
}

// Runs Work in a child process that then ends at once, as if killed: its connections are never
// closed, so a database in WAL mode keeps its log and the log's index beside it.
void InAProcessThatIsKilled(const std::function<void()>& Work) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 0;
    try {
      Work();
    } catch (...) {
      code = 1;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's work failed";
}

// Another program's database in WAL mode, its last changes only in its log.
void MakeForeignDatabaseLeftWithItsLog(const QString& path) {
  InAProcessThatIsKilled([&] {
    static SqliteDb db;  // never closed
    db = SqliteDb::Open(path, SqliteDb::OpenMode::ReadWriteCreate);
    db.EnableWal();
    db.Exec(QStringLiteral("CREATE TABLE notes(x TEXT); INSERT INTO notes VALUES('mine');"));
  });
  ASSERT_TRUE(QFile::exists(path + "-wal"));
  ASSERT_TRUE(QFile::exists(path + "-shm"));
}

// Another program's log at the store's log, without the database it belongs to (which stays
// beside it under its own name).
void PutAnotherProgramsLogBeside(const QString& path) {
  const QString other = QFileInfo(path).absolutePath() + "/other.sqlite";
  ASSERT_NO_FATAL_FAILURE(MakeForeignDatabaseLeftWithItsLog(other));
  ASSERT_TRUE(QFile::rename(other + "-wal", path + "-wal"));
}

// Another program's database in rollback-journal mode, its process killed in the middle of a
// change that outgrew its page cache: the journal is hot (its first byte set), holding the pages
// the change overwrote, some of which the file already holds in their new state.
void MakeForeignDatabaseLeftWithItsJournal(const QString& path) {
  InAProcessThatIsKilled([&] {
    static SqliteDb db;  // never closed, its transaction never ended
    db = SqliteDb::Open(path, SqliteDb::OpenMode::ReadWriteCreate);
    db.Exec(QStringLiteral(
        "PRAGMA cache_size=2; CREATE TABLE notes(x TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
        "  INSERT INTO notes SELECT printf('%0500d', i) FROM n;"
        "BEGIN; UPDATE notes SET x = 'changed' || x;"));
  });
  QFile journal(path + "-journal");
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  const QByteArray head = journal.read(8);
  ASSERT_EQ(head.size(), 8);
  ASSERT_NE(head[0], '\0') << "the journal is not hot";
}

// Another program's hot journal at the store's journal, without the database it belongs to
// (which stays beside it under its own name).
void PutAnotherProgramsJournalBeside(const QString& path) {
  const QString other = QFileInfo(path).absolutePath() + "/other.sqlite";
  ASSERT_NO_FATAL_FAILURE(MakeForeignDatabaseLeftWithItsJournal(other));
  ASSERT_TRUE(QFile::rename(other + "-journal", path + "-journal"));
}

void MakeEmptyFile(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// The program's own store, a value written last only in its log.
void MakeOwnStoreLeftWithItsLog(const QString& path) {
  MakeOwnStore(path);
  InAProcessThatIsKilled([&] {
    static RegistryStore* store = new RegistryStore(path);  // never closed
    const auto key = store->OpenKey(RegistryRoot::CurrentUser, kKeyPath, true);
    if (!key) throw std::runtime_error("no key");
    store->SetValue(*key, QStringLiteral("Kept"), RegistryType::String, "after");
  });
  ASSERT_TRUE(QFile::exists(path + "-wal"));
  ASSERT_TRUE(QFile::exists(path + "-shm"));
}

// A file as a write would leave its mark on it: bytes, size and modification time (to the
// nanosecond).
struct FileState {
  QByteArray Bytes;
  qint64 Size = 0;
  qint64 ModifiedSeconds = 0, ModifiedNanoseconds = 0;
  bool operator==(const FileState&) const = default;
};

void PrintTo(const FileState& file, std::ostream* out) {
  *out << file.Size << " bytes, modified " << file.ModifiedSeconds << "." << file.ModifiedNanoseconds;
}

// The files beside `folder` (in the folder that holds it), by name.
std::map<std::string, FileState> FilesBeside(const QString& folder) {
  std::map<std::string, FileState> files;
  const QString outside = QFileInfo(folder).absolutePath();
  for (const QFileInfo& info : QDir(outside).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
    FileState state;
    QFile file(info.filePath());
    if (file.open(QIODevice::ReadOnly)) state.Bytes = file.readAll();
    struct stat st {};
    if (::stat(QFile::encodeName(info.filePath()).constData(), &st) == 0) {
      state.Size = qint64(st.st_size);
      state.ModifiedSeconds = qint64(st.st_mtim.tv_sec);
      state.ModifiedNanoseconds = qint64(st.st_mtim.tv_nsec);
    }
    files[info.fileName().toStdString()] = state;
  }
  return files;
}

// A symbolic link at the store's side file `side` ("-wal", "-shm", "-journal") to a file outside
// the store's folder; with `targetExists`, that file holds bytes of another program's.
void LinkSideFileOutside(const QString& path, const char* side, bool targetExists) {
  const QString folder = QFileInfo(path).absolutePath();
  const QString target = QFileInfo(folder).absolutePath() + "/notes" + side;
  if (targetExists) {
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray("another program's notes\n").repeated(64)), 64 * 24);
  }
  ASSERT_TRUE(QFile::link(target, path + side));
}

struct RefusedFile {
  const char* name;
  std::function<void(const QString& path)> make;
};

void PrintTo(const RefusedFile& file, std::ostream* out) { *out << file.name; }

// A settings file in a folder of its own, as the program keeps it: `path` in `folder`, inside
// the test's own temporary folder `dir`.
template <class Param>
class StoreInItsFolder : public testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(folder));
  }
  QTemporaryDir dir;
  const QString folder = dir.path() + "/tarnwick";
  const QString path = folder + "/registry.sqlite";
};

class RegistryStoreRefusedFile : public StoreInItsFolder<RefusedFile> {};

TEST_P(RegistryStoreRefusedFile, IsToldOnceGivesNothingAndStaysByteForByteWithItsFolder) {
  ASSERT_NO_FATAL_FAILURE(GetParam().make(path));
  const FolderSnapshot before = SnapshotFolder(folder);
  const auto insideBefore = FilesBeside(path);
  const auto outsideBefore = FilesBeside(folder);
  {
    RegistryStore store(path);
    QStringList told;
    store.SetProblemHandler([&](const QString& m) { told.append(m); });
    EXPECT_FALSE(store.IsUsable());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith("The settings file " + path + " cannot be used:\n")) << told[0].toStdString();
    // And says what to do, before what that means for this run.
    EXPECT_TRUE(told[0].contains(QRegularExpression(
        " Move the [a-z ]+ away(, and with it [a-z ]+;[A-Za-z ,]+)?, and settings will be saved "
        "again.\nTarnwick starts with its default settings")))
        << told[0].toStdString();
    EXPECT_FALSE(store.OpenKey(RegistryRoot::CurrentUser, kKeyPath, true));
    RegistryStore::Transaction tx(store);
    tx.Commit();
  }
  EXPECT_EQ(SnapshotFolder(folder), before);
  EXPECT_EQ(FilesBeside(path), insideBefore);
  EXPECT_EQ(FilesBeside(folder), outsideBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RegistryStoreRefusedFile,
    testing::Values(
        RefusedFile{"AnotherProgramsTableOfTheKeyTablesName",
                    storefiles::ForeignKeyTable},
        RefusedFile{"TheValueTableWithoutItsUniqueConstraint",
                    storefiles::ValueTableWithoutUnique},
        RefusedFile{"AFolderInPlaceOfTheLogIndex",
                    [](const QString& path) {
                      MakeOwnStore(path);
                      ASSERT_TRUE(QDir().mkpath(path + "-shm"));
                    }},
        RefusedFile{"AFolderInPlaceOfTheLog",
                    [](const QString& path) {
                      MakeOwnStore(path);
                      ASSERT_TRUE(QDir().mkpath(path + "-wal"));
                    }},
        RefusedFile{"AFolderInPlaceOfTheJournal",
                    [](const QString& path) {
                      MakeOwnStore(path);
                      ASSERT_TRUE(QDir().mkpath(path + "-journal"));
                    }},
        RefusedFile{"NoFileYetAndAFolderInPlaceOfTheLogIndex",
                    [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path + "-shm")); }},
        // SQLite opens its side files without following a link, but the log before its index:
        // a link at the index would leave a new log beside the store (and a new store where
        // there was none) unless the store refuses it first.
        RefusedFile{"ALinkInPlaceOfTheLogIndexToAFileElsewhere",
                    [](const QString& path) {
                      MakeOwnStore(path);
                      LinkSideFileOutside(path, "-shm", true);
                    }},
        RefusedFile{"ALinkInPlaceOfTheLogIndexToNothing",
                    [](const QString& path) {
                      MakeOwnStore(path);
                      LinkSideFileOutside(path, "-shm", false);
                    }},
        RefusedFile{"NoFileYetAndALinkInPlaceOfTheLogIndex",
                    [](const QString& path) { LinkSideFileOutside(path, "-shm", true); }},
        RefusedFile{"ALinkInPlaceOfTheLogToAFileElsewhere",
                    [](const QString& path) {
                      MakeOwnStore(path);
                      LinkSideFileOutside(path, "-wal", true);
                    }},
        RefusedFile{"ALinkInPlaceOfTheJournalToAFileElsewhere",
                    [](const QString& path) {
                      MakeOwnStore(path);
                      LinkSideFileOutside(path, "-journal", true);
                    }},
        RefusedFile{"ALinkInPlaceOfTheFile",
                    [](const QString& path) {
                      const QString elsewhere = QFileInfo(path).absolutePath() + "/elsewhere.sqlite";
                      MakeOwnStore(elsewhere);
                      ASSERT_TRUE(QFile::link(elsewhere, path));
                    }},
        RefusedFile{"AnotherTableBesideTheStoresOwn",
                    [](const QString& path) {
                      MakeOwnStore(path);
                      Exec(path, "CREATE TABLE notes(x TEXT);");
                    }},
        RefusedFile{"AnotherProgramsDatabaseInWalMode",
                    [](const QString& path) {
                      ExecInWal(path, "CREATE TABLE notes(x TEXT); INSERT INTO notes VALUES('mine');");
                      ASSERT_FALSE(QFile::exists(path + "-wal"));  // closed cleanly
                    }},
        RefusedFile{"AnotherProgramsDatabaseLeftWithItsLog", MakeForeignDatabaseLeftWithItsLog},
        // SQLite removes a log it finds beside an empty file, and a store of ours has its first
        // page before it has a log: such a log is another's, and stays.
        RefusedFile{"NoFileYetBesideAnotherProgramsLog", PutAnotherProgramsLogBeside},
        RefusedFile{"AnEmptyFileBesideAnotherProgramsLog",
                    [](const QString& path) {
                      ASSERT_NO_FATAL_FAILURE(PutAnotherProgramsLogBeside(path));
                      QFile file(path);
                      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                    }},
        // SQLite would delete a journal beside an empty file, and play a hot one back into a
        // database: the store keeps no journal (it is in WAL mode from its first write), so any
        // is another's, and stays as it is with the file beside it.
        RefusedFile{"NoFileYetBesideAnotherProgramsJournal", PutAnotherProgramsJournalBeside},
        RefusedFile{"AnEmptyFileBesideAnotherProgramsJournal",
                    [](const QString& path) {
                      ASSERT_NO_FATAL_FAILURE(PutAnotherProgramsJournalBeside(path));
                      MakeEmptyFile(path);
                    }},
        RefusedFile{"TheStoresOwnBesideAnotherProgramsJournal",
                    [](const QString& path) {
                      ASSERT_NO_FATAL_FAILURE(MakeOwnStore(path));
                      ASSERT_NO_FATAL_FAILURE(PutAnotherProgramsJournalBeside(path));
                    }},
        RefusedFile{"TheStoresOwnBesideAnEmptyJournal",
                    [](const QString& path) {
                      ASSERT_NO_FATAL_FAILURE(MakeOwnStore(path));
                      MakeEmptyFile(path + "-journal");
                    }},
        // Kept as it is for the user to repair, never written on.
        RefusedFile{"TheStoresOwnWithADamagedValuePage", MakeOwnStoreWithADamagedValuePage},
        // A log of its header alone holds nothing: the file beside it is checked as it stands,
        // without rebuilding the log's index (which would change it).
        RefusedFile{"AnotherProgramsDatabaseKilledAfterItsLogsHeader",
                    [](const QString& path) {
                      ExecInWal(path, "CREATE TABLE notes(x TEXT);");
                      ASSERT_TRUE(storefiles::KilledAfterTheLogsHeader(path, [&] {
                        ExecInWal(path, "INSERT INTO notes VALUES('mine');");
                      }));
                    }},
        RefusedFile{"TheStoresOwnWithADamagedValuePageKilledAfterItsLogsHeader",
                    [](const QString& path) {
                      ASSERT_NO_FATAL_FAILURE(MakeOwnStoreWithADamagedValuePage(path));
                      ASSERT_TRUE(storefiles::KilledAfterTheLogsHeader(path, [&] {
                        ExecInWal(path, "PRAGMA user_version=1;");
                      }));
                    }}),
    [](const testing::TestParamInfo<RefusedFile>& info) { return std::string(info.param.name); });

// A log whose index is gone can be read only by building a new index; the main file is then
// found not to be ours only from the log, so the store closes without moving the log into it.
TEST(RegistryStoreRefusedLog, AnotherProgramsLogWithoutItsIndexIsNeitherMovedIntoTheFileNorRemoved) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.path() + "/registry.sqlite";
  ASSERT_NO_FATAL_FAILURE(MakeForeignDatabaseLeftWithItsLog(path));
  ASSERT_TRUE(QFile::remove(path + "-shm"));
  const FolderSnapshot before = SnapshotFolder(dir.path());
  {
    RegistryStore store(path);
    EXPECT_FALSE(store.IsUsable());
    EXPECT_TRUE(store.FirstProblem().contains("notes")) << store.FirstProblem().toStdString();
  }
  const FolderSnapshot after = SnapshotFolder(dir.path());
  ASSERT_TRUE(after.count("registry.sqlite") && after.count("registry.sqlite-wal"));
  EXPECT_EQ(after.at("registry.sqlite"), before.at("registry.sqlite"));
  EXPECT_EQ(after.at("registry.sqlite-wal"), before.at("registry.sqlite-wal"));
  // Reading the log built its index; nothing else in the folder is new or changed.
  FolderSnapshot rest = after;
  rest.erase("registry.sqlite-shm");
  EXPECT_EQ(rest, before);
}

// The file is read by a URI before it is used: characters a URI gives meaning to stay part of
// the folder's name.
TEST(RegistryStoreUsableFile, IsReadAgainInAFolderWhoseNameHoldsUriCharacters) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.path() + "/a ?b=1#c%20d&e/registry.sqlite";
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  ASSERT_NO_FATAL_FAILURE(MakeOwnStore(path));
  RegistryStore again(path);
  ASSERT_TRUE(again.IsUsable()) << again.FirstProblem().toStdString();
  const auto key = again.OpenKey(RegistryRoot::CurrentUser, kKeyPath, false);
  ASSERT_TRUE(key);
  EXPECT_EQ(again.Value(*key, QStringLiteral("kept"))->Data, "before");
}

struct UsableFile {
  const char* name;
  std::function<void(const QString& path)> make;
  const char* kept;  // the value the file holds, or nullptr
};

void PrintTo(const UsableFile& file, std::ostream* out) { *out << file.name; }

class RegistryStoreUsableFile : public StoreInItsFolder<UsableFile> {};

TEST_P(RegistryStoreUsableFile, IsOpenedWithWhatItHoldsAndTakesNewValues) {
  ASSERT_NO_FATAL_FAILURE(GetParam().make(path));
  {
    RegistryStore store(path);
    ASSERT_TRUE(store.IsUsable()) << store.FirstProblem().toStdString();
    const auto key = store.OpenKey(RegistryRoot::CurrentUser, kKeyPath, true);
    ASSERT_TRUE(key);
    if (GetParam().kept) {
      const auto kept = store.Value(*key, QStringLiteral("kept"));
      ASSERT_TRUE(kept);
      EXPECT_EQ(kept->Data, QByteArray(GetParam().kept));
    }
    store.SetValue(*key, QStringLiteral("New"), RegistryType::String, "new");
  }
  RegistryStore again(path);
  ASSERT_TRUE(again.IsUsable()) << again.FirstProblem().toStdString();
  const auto key = again.OpenKey(RegistryRoot::CurrentUser, kKeyPath, false);
  ASSERT_TRUE(key);
  EXPECT_TRUE(again.Value(*key, QStringLiteral("new")));
  EXPECT_EQ(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RegistryStoreUsableFile,
    testing::Values(
        UsableFile{"NoFileYet", [](const QString&) {}, nullptr},
        UsableFile{"AnEmptyFile",
                   [](const QString& path) {
                     QFile file(path);
                     ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                   },
                   nullptr},
        UsableFile{"AnEmptyDatabaseInWalMode",  // a first start ended before its tables were made
                   [](const QString& path) {
                     ExecInWal(path, "PRAGMA user_version=0;");
                     ASSERT_GT(QFileInfo(path).size(), 0);
                   },
                   nullptr},
        UsableFile{"OnlyTheStoresKeyTable", storefiles::OwnKeyTableOnly, nullptr},
        UsableFile{"TheStoresTablesInOtherCaseAndBlanks", storefiles::OwnTablesInOtherCaseAndBlanks,
                   nullptr},
        UsableFile{"TheStoresOwn", MakeOwnStore, "before"},
        UsableFile{"TheStoresOwnLeftWithItsLog", MakeOwnStoreLeftWithItsLog, "after"},
        UsableFile{"TheStoresOwnLeftWithItsLogWithoutItsIndex",
                   [](const QString& path) {
                     MakeOwnStoreLeftWithItsLog(path);
                     ASSERT_TRUE(QFile::remove(path + "-shm"));
                   },
                   "after"}),
    [](const testing::TestParamInfo<UsableFile>& info) { return std::string(info.param.name); });

// A side file another program left where the store's own would be, or a file where its folder
// would be: the message says what is wrong and what to do, naming that file whole at the start
// of a line and followed by a blank, so that it stands apart from the words around it. It never
// says to move the settings file away (which would throw good settings away, or name a file
// that is not there). Once that file is moved away as told, the store is used again: what it
// held is there, and a new value is saved.
struct ForeignSideFile {
  const char* name;
  std::function<void(const QString& path)> make;
  std::function<QString(const QString& path)> refused;  // the file in the way
  std::vector<const char*> says;    // parts of the reason
  const char* kept;                 // the value the store holds, or nullptr
};

// The side file of the settings file at path that ends in suffix ("-wal", "-journal").
std::function<QString(const QString&)> SideFile(const char* suffix) {
  return [suffix](const QString& path) { return path + suffix; };
}

QString TheFolder(const QString& path) { return QFileInfo(path).absolutePath(); }

void PrintTo(const ForeignSideFile& file, std::ostream* out) { *out << file.name; }

class RegistryStoreForeignSideFile : public StoreInItsFolder<ForeignSideFile> {};

TEST_P(RegistryStoreForeignSideFile, IsNamedWithWhatToDoAndOnceMovedAwayTheStoreSavesAgain) {
  const QString side = GetParam().refused(path);
  ASSERT_NO_FATAL_FAILURE(GetParam().make(path));
  {
    RegistryStore store(path);
    EXPECT_FALSE(store.IsUsable());
    const QString told = store.FirstProblem();
    EXPECT_TRUE(told.startsWith("The settings file " + path + " cannot be used:\n" + side + " "))
        << told.toStdString();
    for (const char* part : GetParam().says) EXPECT_TRUE(told.contains(part)) << told.toStdString();
    EXPECT_FALSE(told.contains("Move the settings file away")) << told.toStdString();
    EXPECT_TRUE(told.endsWith("\nTarnwick starts with its default settings, and changes to them "
                              "will not be saved."))
        << told.toStdString();
  }
  ASSERT_TRUE(QFile::rename(side, dir.path() + "/moved-away"));
  ASSERT_NO_FATAL_FAILURE(storefiles::ExpectSavesAgain(path));
  if (GetParam().kept) {
    RegistryStore again(path);
    const auto key = again.OpenKey(RegistryRoot::CurrentUser, kKeyPath, false);
    ASSERT_TRUE(key);
    const auto kept = again.Value(*key, QStringLiteral("kept"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Data, QByteArray(GetParam().kept));
  }
}

// What the refusal of a journal says, whatever lies beside it.
const std::vector<const char*> kJournalSays = {
    " is a rollback journal, which Tarnwick's settings file does not use",
    "Move the journal away, and settings will be saved again."};

// `put`, then an empty settings file beside what it put.
std::function<void(const QString&)> ThenAnEmptyFile(void (*put)(const QString&)) {
  return [put](const QString& path) {
    ASSERT_NO_FATAL_FAILURE(put(path));
    MakeEmptyFile(path);
  };
}

INSTANTIATE_TEST_SUITE_P(
    Files, RegistryStoreForeignSideFile,
    testing::Values(
        ForeignSideFile{"ALogBesideNoFile", PutAnotherProgramsLogBeside, SideFile("-wal"),
                        {" holds a log of changes, but the settings file is missing, ",
                         "Move the log away, and settings will be saved again."},
                        nullptr},
        ForeignSideFile{"ALogBesideAnEmptyFile", ThenAnEmptyFile(PutAnotherProgramsLogBeside),
                        SideFile("-wal"),
                        {" holds a log of changes, but the settings file is empty, ",
                         "Move the log away, and settings will be saved again."},
                        nullptr},
        ForeignSideFile{"AJournalBesideNoFile", PutAnotherProgramsJournalBeside,
                        SideFile("-journal"), kJournalSays, nullptr},
        ForeignSideFile{"AJournalBesideAnEmptyFile", ThenAnEmptyFile(PutAnotherProgramsJournalBeside),
                        SideFile("-journal"), kJournalSays, nullptr},
        ForeignSideFile{"AJournalBesideTheStoresOwn",
                        [](const QString& path) {
                          ASSERT_NO_FATAL_FAILURE(MakeOwnStore(path));
                          ASSERT_NO_FATAL_FAILURE(PutAnotherProgramsJournalBeside(path));
                        },
                        SideFile("-journal"), kJournalSays, "before"},
        ForeignSideFile{"AFileInPlaceOfTheFolder",
                        [](const QString& path) {
                          ASSERT_TRUE(QDir().rmdir(TheFolder(path)));
                          QFile file(TheFolder(path));
                          ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                          ASSERT_GT(file.write("a file of another program's\n"), 0);
                        },
                        TheFolder,
                        {" is the folder that holds it, and it cannot be made. ",
                         "Make the folder, and settings will be saved again."},
                        nullptr}),
    [](const testing::TestParamInfo<ForeignSideFile>& info) { return std::string(info.param.name); });

// A settings file refused for what SQLite or the checks found in it: the message says to move it
// away with the files beside it whose names begin with its own, and once they are moved, the
// store makes a new file and saves again.
class RegistryStoreRefusedOwnFile : public StoreInItsFolder<RefusedFile> {};

TEST_P(RegistryStoreRefusedOwnFile, SaysToMoveItAwayWithItsSideFilesAndOnceMovedTheStoreSavesAgain) {
  ASSERT_NO_FATAL_FAILURE(GetParam().make(path));
  {
    RegistryStore store(path);
    EXPECT_FALSE(store.IsUsable());
    const QString told = store.FirstProblem();
    EXPECT_TRUE(told.endsWith(". Move the settings file away, and with it the files beside it whose "
                              "names begin with its own; Tarnwick then makes a new one, and settings "
                              "will be saved again.\nTarnwick starts with its default settings, and "
                              "changes to them will not be saved."))
        << told.toStdString();
  }
  const QString away = dir.path() + "/moved-away";
  ASSERT_TRUE(QDir().mkpath(away));
  for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
    if (name.startsWith("registry.sqlite")) ASSERT_TRUE(QFile::rename(folder + "/" + name, away + "/" + name));
  ASSERT_NO_FATAL_FAILURE(storefiles::ExpectSavesAgain(path));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RegistryStoreRefusedOwnFile,
    testing::Values(
        RefusedFile{"NotADatabase",  // SQLite's own error: "file is not a database"
                    [](const QString& path) {
                      QFile file(path);
                      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                      ASSERT_GT(file.write(QByteArray("a settings file of another kind\n").repeated(200)), 0);
                    }},
        RefusedFile{"TheStoresOwnWithADamagedValuePageAndItsLog",
                    [](const QString& path) {
                      ASSERT_NO_FATAL_FAILURE(MakeOwnStoreWithADamagedValuePage(path));
                      ASSERT_TRUE(storefiles::KilledAfterTheLogsHeader(path, [&] {
                        ExecInWal(path, "PRAGMA user_version=1;");
                      }));
                    }},
        RefusedFile{"AnotherProgramsTable", storefiles::ForeignKeyTable},
        RefusedFile{"AFolderInPlaceOfTheLogIndex",
                    [](const QString& path) {
                      MakeOwnStore(path);
                      ASSERT_TRUE(QDir().mkpath(path + "-shm"));
                    }}),
    [](const testing::TestParamInfo<RefusedFile>& info) { return std::string(info.param.name); });

// The names of the files made in `folder` while it was watched (made and deleted again included).
class FilesMadeIn {
 public:
  explicit FilesMadeIn(const QString& folder) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
  }
  ~FilesMadeIn() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool IsWatching() const { return fd_ >= 0; }
  // The events are queued by the calls that made the files, so all of them are there to read.
  QStringList Names() {
    QStringList names;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0) names.append(QFile::decodeName(event->name));
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    return names;
  }

 private:
  int fd_;
};

// SQLite switches a file to WAL through a rollback journal; the store's own file is switched
// without one, so no run of the program ever leaves a journal beside it (which the next start
// would refuse): not its first start, not a later one, not one killed in the middle of a change.
TEST(RegistryStoreOwnFile, NeverHasARollbackJournalBesideItNotEvenForAMoment) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + "/tarnwick";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + "/registry.sqlite";
  FilesMadeIn made(folder);
  ASSERT_TRUE(made.IsWatching());
  // A first start killed in the middle of its first change.
  InAProcessThatIsKilled([&] {
    static RegistryStore* store = new RegistryStore(path);  // never closed
    if (!store->IsUsable()) throw std::runtime_error("unusable");
    static RegistryStore::Transaction* tx = new RegistryStore::Transaction(*store);  // never ended
    const auto key = store->OpenKey(RegistryRoot::CurrentUser, kKeyPath, true);
    if (!key) throw std::runtime_error("no key");
    store->SetValue(*key, QStringLiteral("Lost"), RegistryType::String, "lost");
    (void)tx;
  });
  ASSERT_NO_FATAL_FAILURE(MakeOwnStore(path));  // a start that ends as it should
  ASSERT_NO_FATAL_FAILURE(MakeOwnStoreLeftWithItsLog(path));  // one killed after a change
  // And one killed in the middle of a change of many values, more than SQLite keeps in memory.
  InAProcessThatIsKilled([&] {
    static RegistryStore* store = new RegistryStore(path);
    if (!store->IsUsable()) throw std::runtime_error(store->FirstProblem().toStdString());
    static RegistryStore::Transaction* tx = new RegistryStore::Transaction(*store);
    const auto key = store->OpenKey(RegistryRoot::CurrentUser, kKeyPath, true);
    if (!key) throw std::runtime_error("no key");
    for (int i = 0; i < 5000; ++i)
      store->SetValue(*key, QStringLiteral("Lost%1").arg(i), RegistryType::Binary, QByteArray(200, 'x'));
    (void)tx;
  });
  RegistryStore store(path);
  ASSERT_TRUE(store.IsUsable()) << store.FirstProblem().toStdString();
  const auto key = store.OpenKey(RegistryRoot::CurrentUser, kKeyPath, false);
  ASSERT_TRUE(key);
  EXPECT_EQ(store.Value(*key, QStringLiteral("kept"))->Data, "after");
  EXPECT_FALSE(store.Value(*key, QStringLiteral("lost")));
  EXPECT_FALSE(store.Value(*key, QStringLiteral("lost0")));
  const QStringList names = made.Names();
  EXPECT_TRUE(names.contains("registry.sqlite"));  // the watch saw the files made
  EXPECT_FALSE(names.contains("registry.sqlite-journal")) << names.join(' ').toStdString();
  EXPECT_FALSE(QFile::exists(path + "-journal"));
}

}  // namespace
