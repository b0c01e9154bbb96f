/*
 * Tests the undo record alone, with no import run: the fixture really moves each file with a
 * rename and then records that move, so the record and the disk agree before UndoImport is called.
 * UndoImport moves entries back newest first, reports progress as a percentage of entries handled
 * through the callback, and asks the abort function as it goes. An entry that cannot go back
 * leaves both files where they are and stays in the record; entries not reached after an abort
 * stay recorded too.
 */
#include "app/import/undo_record.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/file_bytes.h"

namespace {

using testfiles::ReadOrEmpty;
using testfiles::Write;

class UndoRecordTest : public ::testing::Test {
 protected:
  // Every path in these tests is relative to the temporary folder, so P turns "card/a.jpg" into
  // its full path there.
  QString P(const QString& rel) const { return dir_.path() + "/" + rel; }

  // Moves like an import does (the file really moves) and records the move.
  void Import(const QString& from, const QString& to) {
    // The target folder is made first because QFile::rename does not create missing parent folders
    // and would fail.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(P(to)).path()));
    ASSERT_TRUE(QFile::rename(P(from), P(to)));
    // Recorded only after the rename succeeded, so an entry always names a file that really moved.
    record_.RecordMovedFile(P(from), P(to));
  }

  tw::FileJobReport Undo(const std::function<bool()>& aborted = {}) {
    // Progress values are collected in call order, so tests can compare the whole sequence.
    return record_.UndoImport([this](int p) { progress_ << p; }, aborted);
  }

  QTemporaryDir dir_;
  TTW_UndoRecord record_;
  QList<int> progress_;
};

TEST_F(UndoRecordTest, MovesEveryFileBackAndEmptiesTheRecord) {
  Write(P("card/a.jpg"), "A");
  Write(P("card/b.jpg"), "B");
  Import("card/a.jpg", "dest/2009/x_001.jpg");
  Import("card/b.jpg", "dest/2010/x_002.jpg");
  EXPECT_EQ(record_.Targets(), QStringList({P("dest/2009/x_001.jpg"), P("dest/2010/x_002.jpg")}));

  const tw::FileJobReport report = Undo();
  EXPECT_FALSE(report.HasProblems());
  EXPECT_EQ(ReadOrEmpty(P("card/a.jpg")), "A");
  EXPECT_EQ(ReadOrEmpty(P("card/b.jpg")), "B");
  EXPECT_FALSE(QFileInfo::exists(P("dest/2009/x_001.jpg")));
  EXPECT_TRUE(QFileInfo(P("dest/2009")).isDir());  // folders made by the import stay
  EXPECT_TRUE(record_.IsEmpty());
  // Two entries give 1 of 2 = 50 and 2 of 2 = 100.
  EXPECT_EQ(progress_, QList<int>({50, 100}));
}

TEST_F(UndoRecordTest, RenamesWithinOneFolderComeApartNewestFirst) {
  // An import into its own folder: b was renamed to c, then a to b.
  Write(P("f/a.jpg"), "A");
  Write(P("f/b.jpg"), "B");
  // Recorded oldest first: b to c, then a to b. Undone oldest first, c would find f/b.jpg still
  // taken by a; undone newest first, b goes back to a, which frees f/b.jpg for c.
  Import("f/b.jpg", "f/c.jpg");
  Import("f/a.jpg", "f/b.jpg");
  EXPECT_FALSE(Undo().HasProblems());
  EXPECT_EQ(ReadOrEmpty(P("f/a.jpg")), "A");
  EXPECT_EQ(ReadOrEmpty(P("f/b.jpg")), "B");
  EXPECT_FALSE(QFileInfo::exists(P("f/c.jpg")));
}

TEST_F(UndoRecordTest, FilesThatCannotGoBackStayPutAndStayRecorded) {
  Write(P("card/a.jpg"), "A");
  Write(P("card/b.jpg"), "B");
  Write(P("card/c.jpg"), "C");
  Write(P("gone/d.jpg"), "D");
  Import("card/a.jpg", "dest/a.jpg");
  Import("card/b.jpg", "dest/b.jpg");
  Import("card/c.jpg", "dest/c.jpg");
  Import("gone/d.jpg", "dest/d.jpg");
  // Three ways to fail: the target is gone (b), the original name is taken again (c), and the
  // original folder no longer exists (d).
  ASSERT_TRUE(QFile::remove(P("dest/b.jpg")));      // deleted since the import
  Write(P("card/c.jpg"), "new C");                   // the old name is taken again
  ASSERT_TRUE(QDir(P("gone")).removeRecursively());  // the old folder is gone

  const tw::FileJobReport report = Undo();
  EXPECT_EQ(report.ProblemCount(), 3);
  EXPECT_EQ(ReadOrEmpty(P("card/a.jpg")), "A");
  EXPECT_EQ(ReadOrEmpty(P("card/c.jpg")), "new C");  // never replaced
  EXPECT_EQ(ReadOrEmpty(P("dest/c.jpg")), "C");
  EXPECT_EQ(ReadOrEmpty(P("dest/d.jpg")), "D");
  EXPECT_FALSE(QFileInfo::exists(P("gone")));        // no folder is made
  // The failed entries keep their recorded order, and a succeeds, so only b, c and d remain.
  EXPECT_EQ(record_.Targets(), QStringList({P("dest/b.jpg"), P("dest/c.jpg"), P("dest/d.jpg")}));
  // Even with failures the last progress value is 100.
  EXPECT_EQ(progress_.last(), 100);
  EXPECT_EQ(TTW_UndoRecord::FailureMessage(report.ProblemCount()),
            "3 files could not be moved back.");
}

TEST_F(UndoRecordTest, AnAbortKeepsWhatWasNotReached) {
  for (const char* name : {"a", "b", "c"}) Write(P(QString("card/%1.jpg").arg(name)), name);
  Import("card/a.jpg", "dest/a.jpg");
  Import("card/b.jpg", "dest/b.jpg");
  Import("card/c.jpg", "dest/c.jpg");
  int asked = 0;
  // The abort function returns false on its first call and true from the second, so only the
  // newest entry, c, goes back before the undo stops.
  Undo([&] { return ++asked > 1; });  // Esc after the first file
  EXPECT_EQ(ReadOrEmpty(P("card/c.jpg")), "c");
  EXPECT_EQ(ReadOrEmpty(P("dest/a.jpg")), "a");
  EXPECT_EQ(record_.Targets(), QStringList({P("dest/a.jpg"), P("dest/b.jpg")}));
  // One of three entries handled gives 33; 100 is still reported when the undo stops early.
  EXPECT_EQ(progress_, QList<int>({33, 100}));
}

}  // namespace
