/*
 * Runs ShellCopy and ShellRecycle against a fresh temporary tree holding empty "pics" and "out"
 * folders, then checks the resulting listings, the file contents and the tw::FileJobReport
 * entries. A copy never replaces an existing name; it takes the next free "_N" name before the
 * extension. Failures are forced with a tw::fs fault hook that returns an errno for a chosen
 * operation and path, and the fixture's TearDown clears it. Recycling goes to the trash of a
 * SandboxHome, so real trash is never touched.
 */
#include "thumbs/core/lumigrid_shell_ops.h"

#include <gtest/gtest.h>

#include "common/file_bytes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

#include "common/sandbox_home.h"
#include "platform/file_system.h"
#include "thumbs/core/lumigrid_shell.h"

namespace {

// Thin wrappers so the tests read and write through the shared test file helpers.
void WriteFile(const QString& path, const QByteArray& data) { testfiles::Write(path, data); }
QByteArray ReadFile(const QString& path) { return testfiles::ReadOrEmpty(path); }

// Lists hidden names too, sorted by name, without "." and "..".
QStringList Listing(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class ShellOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir().mkpath(Path("pics"));
    QDir().mkpath(Path("out"));
  }
  // Resets the fault hook so a failing test cannot leave injected errors for the next one.
  void TearDown() override { tw::fs::SetFaultHook({}); }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

// out/a.jpg and out/a_1.jpg exist, so the new a.jpg lands as a_2.jpg; a folder named c.jpg pushes
// c to c_1.jpg.
TEST_F(ShellOpsTest, CopyNeverOverwritesAndKeepsBothUnderTheNextFreeName) {
  WriteFile(Path("pics/a.jpg"), "new a");
  WriteFile(Path("pics/b"), "b without extension");
  WriteFile(Path("pics/c.jpg"), "c");
  WriteFile(Path("out/a.jpg"), "old a");
  WriteFile(Path("out/a_1.jpg"), "old a_1");
  QDir().mkpath(Path("out/c.jpg"));  // a folder holding the name counts as taken
  // utimensat takes access time first and modification time second; the copy must keep the second,
  // 1262390405.
  const struct timespec times[2] = {{1262304000, 0}, {1262390405, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(Path("pics/a.jpg")).constData(), times, 0), 0);

  tw::FileJobReport report;
  EXPECT_EQ(
      ShellCopy({Path("pics/a.jpg"), Path("pics/b"), Path("pics/c.jpg")}, Path("out"), report), 0);

  EXPECT_EQ(Listing(Path("out")),
            (QStringList{"a.jpg", "a_1.jpg", "a_2.jpg", "b", "c.jpg", "c_1.jpg"}));
  EXPECT_EQ(ReadFile(Path("out/a.jpg")), "old a");
  EXPECT_EQ(ReadFile(Path("out/a_1.jpg")), "old a_1");
  EXPECT_EQ(ReadFile(Path("out/a_2.jpg")), "new a");
  EXPECT_EQ(ReadFile(Path("out/b")), "b without extension");
  EXPECT_EQ(ReadFile(Path("out/c_1.jpg")), "c");
  EXPECT_EQ(QFileInfo(Path("out/a_2.jpg")).lastModified().toSecsSinceEpoch(), 1262390405);
  ASSERT_EQ(report.Entries().size(), 3);
  EXPECT_EQ(report.Entries()[0].target, Path("out/a_2.jpg"));
  EXPECT_EQ(report.DoneCount(), 3);
  // Copying leaves the source folder as it was.
  EXPECT_EQ(Listing(Path("pics")), (QStringList{"a.jpg", "b", "c.jpg"}));
}

TEST_F(ShellOpsTest, FilesOfOneNameFromSeveralFoldersAllArrive) {
  // Copied together, both want out/a.jpg: the second gets the next free name when it is put
  // in place.
  QDir().mkpath(Path("pics/sub"));
  WriteFile(Path("pics/a.jpg"), "first");
  WriteFile(Path("pics/sub/a.jpg"), "second");
  tw::FileJobReport report;
  EXPECT_EQ(ShellCopy({Path("pics/a.jpg"), Path("pics/sub/a.jpg")}, Path("out"), report), 0);
  EXPECT_EQ(Listing(Path("out")), (QStringList{"a.jpg", "a_1.jpg"}));
  EXPECT_EQ(ReadFile(Path("out/a.jpg")), "first");
  EXPECT_EQ(ReadFile(Path("out/a_1.jpg")), "second");
  ASSERT_EQ(report.Entries().size(), 2);
  EXPECT_EQ(report.Entries()[1].target, Path("out/a_1.jpg"));
}

TEST_F(ShellOpsTest, CopyIntoTheFilesOwnFolderMakesASecondFile) {
  WriteFile(Path("pics/a.jpg"), "photo");
  // The trailing slash still names the file's own folder, so the copy gets the next free name.
  EXPECT_EQ(ShellCopy({Path("pics/a.jpg")}, Path("pics/")), 0);
  EXPECT_EQ(Listing(Path("pics")), (QStringList{"a.jpg", "a_1.jpg"}));
  EXPECT_EQ(ReadFile(Path("pics/a_1.jpg")), "photo");
}

TEST_F(ShellOpsTest, CopyCountsAndReportsEveryFailure) {
  WriteFile(Path("pics/a.jpg"), "photo");
  WriteFile(Path("pics/b.jpg"), "photo b");
  tw::FileJobReport report;
  {
    // Only the fsync of b.jpg fails with EIO; a.jpg copies normally.
    tw::fs::ScopedFaultHook hook([&](tw::fs::Operation op, const QString& path) {
      return op == tw::fs::Operation::Fsync && path.endsWith(QLatin1String("b.jpg")) ? EIO : 0;
    });
    EXPECT_EQ(ShellCopy({Path("pics/a.jpg"), Path("pics/missing.jpg"), Path("pics/b.jpg")},
                        Path("out"), report),
              2);
  }
  // b.jpg failed at fsync and still left no file in out, and the missing source adds a second
  // problem.
  EXPECT_EQ(Listing(Path("out")), QStringList{"a.jpg"});
  EXPECT_EQ(report.ProblemCount(), 2);
  EXPECT_TRUE(report.Summary().startsWith(QLatin1String("2 of 3 files")));
  // Without a report argument the call still returns the failure count, here 1 for the missing
  // destination folder.
  EXPECT_EQ(ShellCopy({Path("pics/a.jpg")}, Path("no such folder")), 1);
}

TEST_F(ShellOpsTest, RecycleSendsFilesToTheTrashAndKeepsRefusedOnes) {
  // Points the home, and with it the trash, into the temporary folder.
  SandboxHome home(dir_.path());
  WriteFile(Path("pics/a.jpg"), "a");
  WriteFile(Path("pics/b.jpg"), "b");
  WriteFile(Path("pics/c.jpg"), "c");
  tw::FileJobReport report;
  {
    tw::fs::ScopedFaultHook hook([&](tw::fs::Operation op, const QString& path) {
      // Trashing b.jpg fails with EXDEV, so it must stay in pics.
      return op == tw::fs::Operation::Trash && path == Path("pics/b.jpg") ? EXDEV : 0;
    });
    EXPECT_EQ(ShellRecycle(BuildShellFileList({Path("pics/a.jpg"), Path("pics/b.jpg"),
                                               Path("pics/gone.jpg"), Path("pics/c.jpg")}),
                           report),
              1);
  }
  // gone.jpg adds no problem: the single problem and the return value of 1 both belong to b.jpg.
  EXPECT_EQ(Listing(Path("pics")), QStringList{"b.jpg"});
  EXPECT_EQ(ReadFile(home.TrashedFile("a.jpg")), "a");
  EXPECT_EQ(ReadFile(home.TrashedFile("c.jpg")), "c");
  ASSERT_EQ(report.ProblemMessages().size(), 1);
  EXPECT_TRUE(report.ProblemMessages()[0].contains(Path("pics/b.jpg")));
  EXPECT_EQ(ShellRecycle({}), 0);
}

// "a\xff.jpg" (not valid text) beside "a\xef\xbf\xbd.jpg", which decodes to the same text: the
// shell operations handed that text refuse it and report it; neither file changes or moves.
TEST_F(ShellOpsTest, AnAmbiguousNameIsRefusedAndReported) {
  SandboxHome home(Path("sandbox"));
  const QString pics = Path("pics");
  testfiles::WriteRawName(pics, "a\xff.jpg", "bad name");
  testfiles::WriteRawName(pics, "a\xef\xbf\xbd.jpg", "valid lookalike");
  // Both raw names decode to this text, with U+FFFD standing in for the byte that is not valid
  // text.
  const QString text = pics + QStringLiteral("/a\uFFFD.jpg");

  const QStringList shellList = BuildShellFileList({text});
  ASSERT_EQ(shellList, QStringList{text}) << "the text names an existing file";
  tw::FileJobReport copied;
  EXPECT_EQ(ShellCopy(shellList, Path("out"), copied), 1);
  EXPECT_TRUE(copied.HasProblems());
  tw::FileJobReport recycled;
  EXPECT_EQ(ShellRecycle(shellList, recycled), 1);
  EXPECT_TRUE(recycled.HasProblems());

  EXPECT_EQ(testfiles::ReadRawName(pics, "a\xff.jpg"), "bad name");
  EXPECT_EQ(testfiles::ReadRawName(pics, "a\xef\xbf\xbd.jpg"), "valid lookalike");
  // The refused copy leaves nothing behind in out.
  EXPECT_TRUE(Listing(Path("out")).isEmpty());
  testfiles::RemoveAllRaw(pics);
}

}  // namespace
