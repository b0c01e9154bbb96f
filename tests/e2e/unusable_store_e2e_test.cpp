// The real program in a private X server over a settings store it cannot use: another program's
// table under the store's key table name, the store's value table without its UNIQUE constraint,
// a folder in place of the store's log index (registry.sqlite-shm). The program says so, runs,
// and after Ctrl+Q the file and its folder are byte for byte as they were.
// And the store of its own that a first start killed in its first milliseconds leaves: the next
// start says nothing, and saves its settings.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <functional>

#include "common/folder_snapshot.h"
#include "common/real_program.h"
#include "common/settings_store_files.h"

namespace {

struct UnusableStore {
  const char* name;
  std::function<void(RealProgram& program)> make;
};

void PrintTo(const UnusableStore& store, std::ostream* out) { *out << store.name; }

class UnusableStoreE2E : public testing::TestWithParam<UnusableStore> {
 protected:
  void SetUp() override {
    if (!x_.Available()) GTEST_SKIP() << x_.WhyNot().toStdString();
    ASSERT_TRUE(program_.Valid());
    ASSERT_TRUE(program_.MakeFolders({"/source", "/config/tarnwick"}));
  }

  // The shown windows titled as the program (the main window and its message boxes).
  QStringList ProgramWindows() const { return x_.Windows("^Tarnwick$"); }

  XSession x_;
  RealProgram program_{x_, QStringLiteral(TW_TARNWICK_PATH)};
};

TEST_P(UnusableStoreE2E, IsToldAndAfterCtrlQTheFileAndItsFolderAreAsTheyWere) {
  ASSERT_NO_FATAL_FAILURE(GetParam().make(program_));
  const QString folder = QFileInfo(program_.Store()).absolutePath();
  const FolderSnapshot before = SnapshotFolder(folder);
  ASSERT_TRUE(before.count("registry.sqlite") || before.count("registry.sqlite-shm"));

  ASSERT_TRUE(program_.Start({program_.Path("/source")}));
  // The message that the settings file cannot be used comes first: the store is opened before
  // the main window is made.
  const QString box = x_.WaitForWindow("^Tarnwick$", 20000);
  ASSERT_FALSE(box.isEmpty()) << "no message\n" << program_.Output();
  // It names the store's file; a person can copy that out of the box.
  const QString text = x_.CopiedText(box, program_.Store());
  EXPECT_TRUE(text.contains(program_.Store())) << "copied from the box:\n" << text.toStdString();
  x_.Screenshot(RealProgram::OutputFile(
      QStringLiteral("unusable_store_%1.png").arg(QString::fromLatin1(GetParam().name))));
  // Return answers it (again while it stays: a key sent before it takes the keyboard is lost);
  // then the main window shows.
  ASSERT_TRUE(x_.Answer(box, "Return")) << "the message stayed\n" << program_.Output();
  QString main;
  (void)QTest::qWaitFor(
      [&] {
        const QStringList shown = ProgramWindows();
        if (shown.size() == 1 && shown[0] != box) main = shown[0];
        return !main.isEmpty();
      },
      30000);
  ASSERT_FALSE(main.isEmpty()) << "no main window after the message\n" << program_.Output();
  ASSERT_NO_FATAL_FAILURE(program_.Quit(main));

  EXPECT_EQ(SnapshotFolder(folder), before);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, UnusableStoreE2E,
    testing::Values(
        UnusableStore{"AnotherProgramsTableOfTheKeyTablesName",
                      [](RealProgram& program) { storefiles::ForeignKeyTable(program.Store()); }},
        UnusableStore{"TheValueTableWithoutItsUniqueConstraint",
                      [](RealProgram& program) { storefiles::ValueTableWithoutUnique(program.Store()); }},
        UnusableStore{"AFolderInPlaceOfTheLogIndex",
                      [](RealProgram& program) {
                        // The program's own store, from an earlier run.
                        ASSERT_TRUE(program.Seed([](TTW_GlobalObjects& globals) {
                          globals.Observer.SetFolderSubject("Coast");
                        }));
                        ASSERT_TRUE(QDir().mkpath(program.Store() + "-shm"));
                      }}),
    [](const testing::TestParamInfo<UnusableStore>& info) { return std::string(info.param.name); });

// A first start killed after SQLite wrote the header of the store's log, before anything else:
// the file with its first page, a log of its header alone and the log's index.
TEST(KilledFirstStartE2E, TheNextStartSaysNothingAndSavesItsSettings) {
  XSession x;
  if (!x.Available()) GTEST_SKIP() << x.WhyNot().toStdString();
  RealProgram program(x, QStringLiteral(TW_TARNWICK_PATH));
  ASSERT_TRUE(program.Valid());
  ASSERT_TRUE(program.MakeFolders({"/source", "/config/tarnwick"}));
  ASSERT_TRUE(storefiles::FirstStartKilledAfterItsLogsHeader(program.Store()));
  ASSERT_EQ(QFileInfo(program.Store() + "-wal").size(), 32);
  ASSERT_TRUE(QFileInfo::exists(program.Store() + "-shm"));

  ASSERT_TRUE(program.Start({program.Path("/source")}));
  // A message about the store would come first, before the main window is made, and hold it
  // back: the first window is the main window, which Ctrl+Q quits.
  const QString main = x.WaitForWindow("^Tarnwick$", 30000);
  ASSERT_FALSE(main.isEmpty()) << program.Output();
  ASSERT_NO_FATAL_FAILURE(program.Quit(main));
  // The save at exit reached the store: the source it was started with.
  EXPECT_EQ(program.Stored([](TTW_GlobalObjects& globals) { return globals.Observer.SrcPath; })
                .toStdString(),
            (program.Path("/source") + "/").toStdString());
}

}  // namespace
