// The undo of a real import: what moved goes back, a file whose old place is taken again stays
// where it is and stays recorded, Esc keeps what was not reached, and only failures speak.
#include "app/import/undo_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include "import_run_fixture.h"

namespace {

using testfiles::ReadOrEmpty;

// Imports a, b and c from a card folder into dest through the whole import run. Members are built
// in declaration order, so root exists before src and f use its path, and contents holds each card
// file's bytes to check against after the undo.
struct UndoSetup {
  explicit UndoSetup(bool AcrossDevices)
      : srcRoot(AcrossDevices ? std::make_unique<QTemporaryDir>(
                                    QStringLiteral("/dev/shm/tw-undo-src-XXXXXX"))
                              : nullptr),
        src((srcRoot ? srcRoot->path() : root.path()) + "/card"),
        f(root.path() + "/dest") {
    for (const char* name : {"a", "b", "c"}) {
      const QString file = src + QStringLiteral("/%1.jpg").arg(name);
      contents[file] = QByteArray("picture ") + name;
      f.AddPicture(file, contents[file], RunDay(2010, 3, 4));
    }
    f.Run();
  }
  QString Target(const char* Name) const {
    return root.path() + QStringLiteral("/dest/Trip_2010-03/%1.jpg").arg(Name);
  }
  TTW_UndoRunResult Undo(const std::function<bool()>& Aborted = {}) {
    // Progress values are gathered in order for the tests to compare.
    return RunUndoImport(f.undo, f.prompter, [this](int p) { progress << p; }, Aborted);
  }

  QTemporaryDir root;
  std::unique_ptr<QTemporaryDir> srcRoot;
  QString src;
  ImportRunFixture f;
  std::map<QString, QByteArray> contents;
  QList<int> progress;
};

TEST(UndoRun, EveryMovedPictureGoesBackOnOneFileSystemAndAcrossTwo) {
  // Each pass builds a fresh setup, so the second pass starts from its own new import.
  for (const bool across : {false, true}) {
    SCOPED_TRACE(across ? "across devices" : "one file system");
    UndoSetup s(across);
    ASSERT_EQ(s.f.undo.Entries().size(), 3u);
    const TTW_UndoRunResult result = s.Undo();
    for (const auto& [file, bytes] : s.contents) EXPECT_EQ(ReadOrEmpty(file), bytes);
    EXPECT_FALSE(QFileInfo::exists(s.Target("a")));
    EXPECT_TRUE(s.f.undo.IsEmpty());
    EXPECT_FALSE(result.Aborted);
    // Three entries give 1/3 = 33, 2/3 rounded to 67, then 100.
    EXPECT_EQ(s.progress, QList<int>({33, 67, 100}));
    // A full success shows no message.
    EXPECT_TRUE(s.f.prompter.messages.isEmpty());
  }
}

TEST(UndoRun, AnOccupiedOriginalKeepsBothFilesAndTheEntryAndSaysWhy) {
  UndoSetup s(false);
  // A new file now stands at b's original place, so b must stay at its target.
  testfiles::Write(s.src + "/b.jpg", "a new picture taken since");
  const TTW_UndoRunResult result = s.Undo();
  EXPECT_EQ(ReadOrEmpty(s.src + "/b.jpg"), "a new picture taken since");
  EXPECT_EQ(ReadOrEmpty(s.Target("b")), "picture b");
  EXPECT_EQ(ReadOrEmpty(s.src + "/a.jpg"), "picture a");
  EXPECT_EQ(ReadOrEmpty(s.src + "/c.jpg"), "picture c");
  ASSERT_EQ(s.f.undo.Entries().size(), 1u);
  EXPECT_EQ(s.f.undo.Entries()[0].Target, s.Target("b"));
  ASSERT_EQ(s.f.prompter.messages.size(), 1);
  // With one failure the message uses the singular "file" and starts with this sentence on its own
  // line.
  EXPECT_TRUE(s.f.prompter.messages[0].startsWith("1 file could not be moved back.\n"))
      << s.f.prompter.messages[0].toStdString();
  EXPECT_EQ(s.progress.last(), 100);
}

TEST(UndoRun, EscKeepsWhatWasNotReachedWithoutAMessage) {
  UndoSetup s(false);
  int asked = 0;
  // The second ask returns true, so only the newest entry, c, goes back and a and b stay recorded.
  const TTW_UndoRunResult result = s.Undo([&] { return ++asked > 1; });
  EXPECT_TRUE(result.Aborted);
  EXPECT_EQ(ReadOrEmpty(s.src + "/c.jpg"), "picture c");  // newest first
  EXPECT_EQ(s.f.undo.Entries().size(), 2u);
  // An abort alone produces no message; only failures do.
  EXPECT_TRUE(s.f.prompter.messages.isEmpty());
  EXPECT_EQ(s.progress.last(), 100);
}

}  // namespace
