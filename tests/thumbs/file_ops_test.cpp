// Moving, copying, recycling and shell copying of the grid's pictures: names, type folders,
// the dated tree, camera pictures, and above all that no fault (full disk, read-only target,
// vanished source, abort) ever loses a byte of a picture or leaves a partial file.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "common/file_tree_hashes.h"
#include "common/grid_folder.h"
#include "common/sandbox_home.h"
#include "platform/testing/fake_camera.h"
#include "platform/file_system.h"
#include "platform/safe_name.h"
#include "thumbs/core/lumigrid_shell_processor.h"
#include "thumbs/core/lumigrid_utils.h"

namespace {

using tw::FileOutcome;
using tw::fs::Operation;

// Different bytes for every seed, so that each file's content is recognisable by its hash.
QByteArray Content(int seed, int size = 3000) {
  QByteArray bytes(size, '\0');
  quint32 x = 2463534242u + quint32(seed) * 2654435761u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x & 0xff);
  }
  return bytes;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes, const QDateTime& modified = {}) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
  file.flush();  // a later flush would set the modification time again
  if (modified.isValid()) file.setFileTime(modified, QFileDevice::FileModificationTime);
}

QDateTime Noon(int year, int month, int day) {
  return QDateTime(QDate(year, month, day), QTime(12, 0, 0));
}

class FileOpsTest : public ::testing::Test, protected GridFolder {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FolderMade());
    src = tmp.path() + "/in";
    dst = tmp.path() + "/out";
    QDir().mkpath(src);
    QDir().mkpath(dst);
    processor.OnFileMoved = [this](const QString& a, const QString& b) { moved << a + ">" + b; };
    processor.OnFileCopied = [this](const QString& a, const QString& b) { copied << a + ">" + b; };
    processor.OnProgress = [this](TLumigridShellProcessor*, int p) { percents.push_back(p); };
    keepNames = processor.ResolveFileFormat(FactoryFileRenameFormat());  // source names stay
    folderFormat = FactoryFolderRenameFormat();
  }

  TThumbEx* AddPicture(const QString& name, int seed, const QDateTime& date = Noon(2024, 5, 6)) {
    WriteFile(src + "/" + name, Content(seed), date);
    return grid.AddFileItem(src + "/" + name);
  }

  tw::FileJobReport Move(const QString& folder, bool typeFolder = false) {
    return processor.MoveFiles(false, typeFolder, keepNames, folderFormat, folder, 0, 2);
  }
  tw::FileJobReport Copy(const QString& folder, bool typeFolder = false) {
    return processor.CopyFiles(false, typeFolder, keepNames, folderFormat, folder, 0, 2);
  }

  QString src, dst;
  TLG_Shell_FileRenameFormat keepNames;
  TLG_Shell_FolderRenameFormat folderFormat;
  QStringList moved, copied;
  std::vector<int> percents;
};

TEST_F(FileOpsTest, MoveKeepsNamesAndNumbersACollisionWithoutTouchingIt) {
  TThumbEx* a = AddPicture("a.jpg", 1);
  AddPicture("b.jpg", 2);
  WriteFile(dst + "/a.jpg", Content(99));

  const tw::FileJobReport report = Move(dst);

  EXPECT_EQ(report.DoneCount(), 2);
  EXPECT_FALSE(report.HasProblems());
  EXPECT_EQ(ReadAll(dst + "/a.jpg"), Content(99));
  EXPECT_EQ(ReadAll(dst + "/a_1.jpg"), Content(1));
  EXPECT_EQ(ReadAll(dst + "/b.jpg"), Content(2));
  EXPECT_TRUE(QDir(src).isEmpty());
  EXPECT_EQ(moved, QStringList({src + "/a.jpg>" + dst + "/a_1.jpg", src + "/b.jpg>" + dst + "/b.jpg"}));
  EXPECT_TRUE(copied.isEmpty());
  EXPECT_EQ(a->FileName_Full, dst + "/a_1.jpg");  // the grid shows the file at its new place
  EXPECT_EQ(percents, (std::vector<int>{50, 100}));
  EXPECT_EQ(grid.beginUpdates, 1);
  EXPECT_EQ(grid.endUpdates, 1);
  EXPECT_TRUE(processor.Aborted);
}

TEST_F(FileOpsTest, CopyIntoDatedTreeWithTypeFoldersKeepsSourcesAndDates) {
  AddPicture("a.jpg", 1, Noon(2024, 5, 6));
  AddPicture("b.JPG", 2, Noon(2024, 5, 6));
  AddPicture("c.png", 3, Noon(2023, 12, 31));
  folderFormat.CapitalizeTypeFolder = true;
  processor.SetFolderRenameFormat(FactoryFolderRenameFormat());

  TLG_Shell_Tree_Folders_NodeArray nodes;
  processor.BuildFolderTree(nodes, 5, true, 2);
  ASSERT_EQ(nodes.size(), 2u);
  int done = 0;
  for (TLG_Shell_Tree_Folder_Node& node : nodes) {
    ASSERT_TRUE(processor.BuildTargetFolder(node, true, QString(), FactoryFolderRenameFormat()));
    processor.GroupDate = node.Date;
    const QString folder = dst + "/" + node.PathParts.join(u'/');
    const tw::FileJobReport report =
        processor.CopyFiles(false, true, keepNames, folderFormat, folder, 8, 2);
    EXPECT_FALSE(report.HasProblems()) << report.Summary().toStdString();
    done += report.DoneCount();
  }

  EXPECT_EQ(done, 3);
  const struct {
    QString copy, source;
  } expected[] = {{dst + "/2024/05/06/JPG/a.jpg", src + "/a.jpg"},
                  {dst + "/2024/05/06/JPG/b.JPG", src + "/b.JPG"},
                  {dst + "/2023/12/31/PNG/c.png", src + "/c.png"}};
  for (const auto& e : expected) {
    EXPECT_EQ(ReadAll(e.copy), ReadAll(e.source)) << e.copy.toStdString();
    EXPECT_EQ(QFileInfo(e.copy).lastModified(), QFileInfo(e.source).lastModified());
  }
  EXPECT_EQ(copied.size(), 3);
  EXPECT_TRUE(moved.isEmpty());
  EXPECT_TRUE(HiddenFilesUnder(tmp.path()).isEmpty());
}

TEST_F(FileOpsTest, RefusesEmptyOrRelativeDestination) {
  AddPicture("a.jpg", 1);
  for (const QString& folder : {QString(), QStringLiteral("out"), QStringLiteral("./out")}) {
    const tw::FileJobReport moveReport = Move(folder, true);
    const tw::FileJobReport copyReport = Copy(folder, true);
    EXPECT_EQ(moveReport.ProblemCount(), 1) << folder.toStdString();
    EXPECT_EQ(copyReport.ProblemCount(), 1) << folder.toStdString();
    EXPECT_TRUE(processor.Aborted);
  }
  EXPECT_EQ(ReadAll(src + "/a.jpg"), Content(1));
  EXPECT_TRUE(moved.isEmpty());
  EXPECT_TRUE(copied.isEmpty());
}

TEST_F(FileOpsTest, HostileSubjectStaysInsideTheDestination) {
  AddPicture("a.jpg", 1);
  TLG_Shell_FileRenameFormat format = keepNames;
  format.RenameOptions = 3;
  format.Subject = "../../escaped";
  const tw::FileJobReport report = processor.MoveFiles(false, false, format, folderFormat, dst, 0, 2);
  EXPECT_EQ(report.DoneCount(), 1);
  ASSERT_EQ(report.Entries().size(), 1);
  EXPECT_TRUE(tw::IsInsideFolder(dst, report.Entries()[0].target))
      << report.Entries()[0].target.toStdString();
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 0);
}

TEST_F(FileOpsTest, TypeFolderIsCreatedWithAMissingDestination) {
  AddPicture("a.jpg", 1);
  // Without the type folder a missing destination makes the move fail: the file stays.
  EXPECT_EQ(Move(dst + "/new/deeper").ProblemCount(), 1);
  EXPECT_EQ(ReadAll(src + "/a.jpg"), Content(1));
  EXPECT_TRUE(moved.isEmpty());

  folderFormat.CapitalizeTypeFolder = false;
  EXPECT_EQ(Move(dst + "/new/deeper", true).DoneCount(), 1);
  EXPECT_EQ(ReadAll(dst + "/new/deeper/jpg/a.jpg"), Content(1));
  EXPECT_FALSE(QFileInfo::exists(src + "/a.jpg"));
}

TEST_F(FileOpsTest, CaseChangeNeverOverwritesADifferentFile) {
  AddPicture("a.jpg", 1);
  WriteFile(src + "/A.JPG", Content(2));  // another picture, not shown in the grid
  keepNames.CapitalizeOptions = 1;        // name and extension upper case

  const tw::FileJobReport report = Move(src);

  EXPECT_EQ(report.DoneCount(), 1);
  EXPECT_EQ(ReadAll(src + "/A.JPG"), Content(2));
  EXPECT_EQ(ReadAll(src + "/A_1.JPG"), Content(1));
  EXPECT_FALSE(QFileInfo::exists(src + "/a.jpg"));
}

TEST_F(FileOpsTest, CopyIntoItsOwnFolderMakesNumberedCopies) {
  AddPicture("a.jpg", 1);
  EXPECT_EQ(Copy(src).DoneCount(), 1);
  EXPECT_EQ(ReadAll(src + "/a.jpg"), Content(1));
  EXPECT_EQ(ReadAll(src + "/a_1.jpg"), Content(1));
  EXPECT_EQ(copied, QStringList{src + "/a.jpg>" + src + "/a_1.jpg"});
}

// The copies of a job are placed together after one sync: two pictures that get the same free
// name still end as name and name_1, and the report and the events keep the job's order, also
// around an entry that fails before it is copied.
TEST_F(FileOpsTest, CopiesSyncedTogetherKeepNamesApartAndTheJobOrder) {
  QDir().mkpath(src + "/x");
  WriteFile(src + "/x/a.jpg", Content(1));
  grid.AddFileItem(src + "/x/a.jpg");
  AddPicture("gone.jpg", 2);
  QFile::remove(src + "/gone.jpg");
  TThumbEx* second = AddPicture("a.jpg", 3);

  const tw::FileJobReport report = Copy(dst);

  ASSERT_EQ(report.Entries().size(), 3);
  EXPECT_EQ(report.Entries()[0].outcome, FileOutcome::Done);
  EXPECT_EQ(report.Entries()[0].target, dst + "/a.jpg");
  EXPECT_EQ(report.Entries()[1].outcome, FileOutcome::Failed);
  EXPECT_EQ(report.Entries()[1].source, src + "/gone.jpg");
  EXPECT_EQ(report.Entries()[2].outcome, FileOutcome::Done);
  EXPECT_EQ(report.Entries()[2].target, dst + "/a_1.jpg");
  EXPECT_EQ(ReadAll(dst + "/a.jpg"), Content(1));
  EXPECT_EQ(ReadAll(dst + "/a_1.jpg"), Content(3));
  EXPECT_EQ(second->FileName_Full, dst + "/a_1.jpg");
  EXPECT_EQ(copied, (QStringList{src + "/x/a.jpg>" + dst + "/a.jpg",
                                 src + "/a.jpg>" + dst + "/a_1.jpg"}));
  EXPECT_EQ(percents, (std::vector<int>{33, 67, 100}));
  EXPECT_TRUE(HiddenFilesUnder(tmp.path()).isEmpty());
}

// A job mixing renames with moves that must copy (one picture from another device) reports
// and announces every file in job order, each only once it is final.
TEST_F(FileOpsTest, MovesThatCopyAndRenamesKeepTheJobOrder) {
  for (int i = 0; i < 3; ++i) AddPicture(QStringLiteral("p%1.jpg").arg(i), i);
  const QString other = src + "/p1.jpg";
  tw::fs::ScopedFaultHook hook([&](Operation operation, const QString& path) {
    return operation == Operation::MoveRename && path == other ? EXDEV : 0;
  });

  const tw::FileJobReport report = Move(dst);

  ASSERT_EQ(report.Entries().size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(report.Entries()[i].outcome, FileOutcome::Done) << i;
    EXPECT_EQ(report.Entries()[i].source, src + QStringLiteral("/p%1.jpg").arg(i));
    EXPECT_EQ(ReadAll(dst + QStringLiteral("/p%1.jpg").arg(i)), Content(i));
  }
  EXPECT_EQ(moved, (QStringList{src + "/p0.jpg>" + dst + "/p0.jpg", src + "/p1.jpg>" + dst + "/p1.jpg",
                                src + "/p2.jpg>" + dst + "/p2.jpg"}));
  EXPECT_TRUE(QDir(src).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(HiddenFilesUnder(tmp.path()).isEmpty());
}

TEST_F(FileOpsTest, CopyAbortedHalfWayReportsTheCopiesMadeThenTheRest) {
  for (int i = 0; i < 10; ++i) AddPicture(QStringLiteral("p%1.jpg").arg(i), i);
  // Every copy final (and reported) before the next one starts: Esc at the third report
  // leaves exactly three copies.
  processor.CopiesReportedAfterMs = 0;
  processor.OnProgress = [this](TLumigridShellProcessor* sender, int p) {
    percents.push_back(p);
    if (percents.size() == 3) sender->Abort();
  };

  const tw::FileJobReport report = Copy(dst);

  ASSERT_EQ(report.Entries().size(), 10);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(report.Entries()[i].outcome, i < 3 ? FileOutcome::Done : FileOutcome::Skipped) << i;
  EXPECT_EQ(QDir(dst).entryList(QDir::Files).size(), 3);
  EXPECT_EQ(copied.size(), 3);
  EXPECT_TRUE(HiddenFilesUnder(tmp.path()).isEmpty());
  EXPECT_EQ(QDir(src).entryList(QDir::Files).size(), 10);
}

// Copies are made on other threads and synced together, yet each file's progress report
// comes once that file is in place, while the job goes on: not all at the end of the folder,
// and never ahead of the file. Copying is slowed (as from a card) so that the job lasts
// several report intervals; each report records when it came, its percent and how many
// pictures were then complete at their targets.
class FileOpsReportPacingTest : public FileOpsTest {
 protected:
  void CheckEachFileIsReportedWhenInPlace(bool MoveAcrossDevices) {
    constexpr int kFiles = 24;
    for (int i = 0; i < kFiles; ++i)
      AddPicture(QStringLiteral("p%1.jpg").arg(i, 2, 10, QChar('0')), i);
    struct Report {
      qint64 ms;
      int percent;
      int inPlace;  // pictures complete under their names in the destination
    };
    std::vector<Report> reports;
    QElapsedTimer clock;
    processor.OnProgress = [&](TLumigridShellProcessor*, int Percent) {
      int inPlace = 0;
      for (const QString& name : QDir(dst).entryList(QDir::Files))
        inPlace += ReadAll(dst + '/' + name) == Content(name.mid(1, 2).toInt());
      reports.push_back({clock.elapsed(), Percent, inPlace});
    };
    tw::FileJobReport report;
    {
      tw::fs::ScopedFaultHook slow([](Operation operation, const QString&) {
        if (operation == Operation::OpenSource) QThread::msleep(50);
        return operation == Operation::MoveRename ? EXDEV : 0;
      });
      clock.start();
      report = MoveAcrossDevices ? Move(dst) : Copy(dst);
    }
    std::string trace;
    for (const Report& r : reports)
      trace += std::to_string(r.ms) + " ms: " + std::to_string(r.percent) + "%, " +
               std::to_string(r.inPlace) + " in place\n";
    SCOPED_TRACE(trace);
    EXPECT_EQ(report.DoneCount(), kFiles);
    ASSERT_EQ(reports.size(), std::size_t(kFiles)) << "one report per file";
    for (int k = 0; k < kFiles; ++k) {
      EXPECT_EQ(reports[k].percent, ProgressPercent(k + 1, 1, kFiles));
      EXPECT_GE(reports[k].inPlace, k + 1)
          << "report " << k << " came before its file was in place";
    }
    EXPECT_LT(reports.front().inPlace, kFiles / 2)
        << "the first report waited for most of the folder";
    EXPECT_EQ(QDir(src).entryList(QDir::Files).size(), MoveAcrossDevices ? 0 : kFiles);
  }
};

// Copying from page cache outruns any disk: however long the report interval, the copies are
// made final (and reported) once a few tens of megabytes wait for their sync, so that one
// sync of everything copied meanwhile cannot hold the progress still for seconds.
TEST_F(FileOpsTest, LargeCopiesAreReportedEveryFewTensOfMegabytes) {
  constexpr int kFiles = 24;
  constexpr int kSize = 3 << 20;
  for (int i = 0; i < kFiles; ++i)
    WriteFile(src + QStringLiteral("/p%1.jpg").arg(i, 2, 10, QChar('0')), Content(i, kSize));
  for (int i = 0; i < kFiles; ++i)
    grid.AddFileItem(src + QStringLiteral("/p%1.jpg").arg(i, 2, 10, QChar('0')));
  processor.CopiesReportedAfterMs = 600000;  // the interval alone would wait for the end
  std::vector<int> inPlaceAtReport;
  processor.OnProgress = [&](TLumigridShellProcessor*, int) {
    inPlaceAtReport.push_back(int(QDir(dst).entryList(QDir::Files).size()));
  };
  const tw::FileJobReport report = Copy(dst);
  EXPECT_EQ(report.DoneCount(), kFiles);
  ASSERT_EQ(inPlaceAtReport.size(), std::size_t(kFiles));
  EXPECT_LT(inPlaceAtReport.front(), kFiles * 3 / 4)
      << "the first report waited for " << inPlaceAtReport.front() << " copies of 3 MiB";
}

TEST_F(FileOpsReportPacingTest, EachCopyIsReportedWhenItIsInPlace) {
  CheckEachFileIsReportedWhenInPlace(false);
}

TEST_F(FileOpsReportPacingTest, EachMoveToAnotherDeviceIsReportedWhenItIsInPlace) {
  CheckEachFileIsReportedWhenInPlace(true);
}

// ---- Faults: whatever fails, every byte of every picture still exists somewhere, and no
// partial or temporary file is left behind.

struct Fault {
  Operation operation;
  bool underTarget;  // the fault hits paths in the destination (else in the source folder)
  int error;
};

struct FaultCase {
  const char* name;
  bool move;
  std::vector<Fault> faults;
  int done, copiedOnly, failed;
};

class FileOpsFaultTest : public FileOpsTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FileOpsFaultTest, NoByteIsLost) {
  const FaultCase& c = GetParam();
  for (int i = 0; i < 4; ++i) AddPicture(QStringLiteral("p%1.jpg").arg(i), i);
  const ContentCounts before = HashFilesUnder({src, dst});
  {
    tw::fs::ScopedFaultHook hook([&](Operation operation, const QString& path) {
      for (const Fault& f : c.faults)
        if (f.operation == operation && path.startsWith(f.underTarget ? dst : src)) return f.error;
      return 0;
    });
    const tw::FileJobReport report = c.move ? Move(dst) : Copy(dst);
    EXPECT_EQ(report.Count(FileOutcome::Done), c.done) << report.Summary().toStdString();
    EXPECT_EQ(report.Count(FileOutcome::CopiedOnly), c.copiedOnly);
    EXPECT_EQ(report.Count(FileOutcome::Failed), c.failed);
    for (const tw::FileJobEntry& e : report.Entries())
      if (e.outcome == FileOutcome::Failed) {
        EXPECT_FALSE(e.message.isEmpty());
      }
  }
  EXPECT_TRUE(LostContents(before, HashFilesUnder({src, dst})).isEmpty());
  EXPECT_TRUE(HiddenFilesUnder(tmp.path()).isEmpty()) << HiddenFilesUnder(tmp.path()).join(' ').toStdString();
  // A file that failed is at its old place only; events name only what really happened.
  EXPECT_EQ(QDir(dst).entryList(QDir::Files).size(), c.done + c.copiedOnly);
  EXPECT_EQ(moved.size(), c.move ? c.done : 0);
  EXPECT_EQ(copied.size(), c.move ? c.copiedOnly : c.done);
  EXPECT_EQ(percents.back(), 100);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FileOpsFaultTest,
    ::testing::Values(
        FaultCase{"CopyDiskFull", false, {{Operation::Write, true, ENOSPC}}, 0, 0, 4},
        FaultCase{"CopySyncFails", false, {{Operation::Fsync, true, EIO}}, 0, 0, 4},
        FaultCase{"CopyReadOnlyTarget", false, {{Operation::OpenTarget, true, EROFS}}, 0, 0, 4},
        FaultCase{"CopyFileSystemSyncFails", false, {{Operation::SyncFs, true, EIO}}, 0, 0, 4},
        FaultCase{"CopyFolderSyncFails", false, {{Operation::FsyncFolder, true, EIO}}, 0, 0, 4},
        FaultCase{"CopyRenameFails", false, {{Operation::Renameat2, true, EIO}}, 0, 0, 4},
        FaultCase{"MoveReadOnlyTarget", true,
                  {{Operation::Rename, true, EROFS}, {Operation::OpenTarget, true, EROFS}}, 0, 0, 4},
        FaultCase{"MoveNoPermission", true,
                  {{Operation::Rename, true, EACCES}, {Operation::OpenTarget, true, EACCES}}, 0, 0, 4},
        FaultCase{"MoveAcrossDevices", true, {{Operation::MoveRename, false, EXDEV}}, 4, 0, 0},
        FaultCase{"MoveAcrossDevicesDiskFull", true,
                  {{Operation::MoveRename, false, EXDEV}, {Operation::Write, true, ENOSPC}}, 0, 0, 4},
        FaultCase{"MoveAcrossDevicesSizeMismatch", true,
                  {{Operation::MoveRename, false, EXDEV}, {Operation::SizeCheck, true, EIO}}, 0, 0, 4},
        FaultCase{"MoveAcrossDevicesFolderSyncFails", true,
                  {{Operation::MoveRename, false, EXDEV}, {Operation::FsyncFolder, true, EIO}}, 0, 0, 4},
        FaultCase{"MoveAcrossDevicesFileSystemSyncFails", true,
                  {{Operation::MoveRename, false, EXDEV}, {Operation::SyncFs, true, EIO}}, 0, 0, 4},
        FaultCase{"MoveFromReadOnlyCard", true,
                  {{Operation::MoveRename, false, EROFS}, {Operation::Unlink, false, EROFS}}, 0, 4, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileOpsTest, MoveToAnotherDeviceIsAVerifiedCopyKeepingTheDate) {
  // The shared-memory file system of Linux stands in for a memory card.
  QTemporaryDir memory(QStringLiteral("/dev/shm/tw-fileops-XXXXXX"));
  if (!memory.isValid()) GTEST_SKIP() << "no second file system";
  struct stat a {}, b {};
  if (::stat(QFile::encodeName(memory.path()).constData(), &a) != 0 ||
      ::stat(QFile::encodeName(dst).constData(), &b) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "the memory folder is on the same device";
  const QString card = memory.path() + "/IMG_0001.JPG";
  WriteFile(card, Content(7), Noon(2023, 8, 9));
  TThumbEx* item = grid.AddFileItem(card);

  const tw::FileJobReport report = Move(dst);

  EXPECT_EQ(report.DoneCount(), 1) << report.Summary().toStdString();
  EXPECT_FALSE(QFileInfo::exists(card));
  EXPECT_EQ(ReadAll(dst + "/IMG_0001.JPG"), Content(7));
  EXPECT_EQ(QFileInfo(dst + "/IMG_0001.JPG").lastModified(), Noon(2023, 8, 9));
  EXPECT_EQ(item->FileName_Full, dst + "/IMG_0001.JPG");
  EXPECT_EQ(moved.size(), 1);
}

TEST_F(FileOpsTest, VanishedSourceFailsAloneAndTheOthersMove) {
  AddPicture("a.jpg", 1);
  AddPicture("b.jpg", 2);
  AddPicture("c.jpg", 3);
  QFile::remove(src + "/b.jpg");

  const tw::FileJobReport report = Move(dst);

  EXPECT_EQ(report.DoneCount(), 2);
  ASSERT_EQ(report.ProblemCount(), 1);
  EXPECT_EQ(report.Entries()[1].outcome, FileOutcome::Failed);
  EXPECT_EQ(ReadAll(dst + "/a.jpg"), Content(1));
  EXPECT_EQ(ReadAll(dst + "/c.jpg"), Content(3));
  EXPECT_FALSE(QFileInfo::exists(dst + "/b.jpg"));
  EXPECT_EQ(percents, (std::vector<int>{33, 67, 100}));
}

TEST_F(FileOpsTest, AbortHalfWayLeavesTheRestUntouched) {
  for (int i = 0; i < 10; ++i) AddPicture(QStringLiteral("p%1.jpg").arg(i), i);
  const ContentCounts before = HashFilesUnder({src, dst});
  processor.OnProgress = [this](TLumigridShellProcessor* sender, int p) {
    percents.push_back(p);
    if (percents.size() == 3) sender->Abort();  // Esc pressed during the third file's report
  };

  const tw::FileJobReport report = Move(dst);

  EXPECT_EQ(percents, (std::vector<int>{10, 20, 30, 100}));
  EXPECT_EQ(report.DoneCount(), 3);
  EXPECT_EQ(report.Count(FileOutcome::Skipped), 7);
  EXPECT_EQ(QDir(dst).entryList(QDir::Files).size(), 3);
  EXPECT_EQ(QDir(src).entryList(QDir::Files).size(), 7);
  EXPECT_TRUE(LostContents(before, HashFilesUnder({src, dst})).isEmpty());
  EXPECT_TRUE(processor.Aborted);
  // An abort between jobs has no effect: the next job runs.
  processor.Abort();
  EXPECT_EQ(Move(dst).DoneCount(), 7);
}

TEST_F(FileOpsTest, AJobStartedDuringAnotherIsRefused) {
  TThumbEx* a = AddPicture("a.jpg", 1);
  AddPicture("b.jpg", 2);
  grid.Select(a);
  SandboxHome home(tmp.path() + "/sandbox");
  tw::FileJobReport nested;
  processor.OnProgress = [&](TLumigridShellProcessor* sender, int p) {
    percents.push_back(p);
    if (percents.size() == 1) nested = sender->RecycleFiles(1, 2);  // a command arrives
  };

  const tw::FileJobReport report = Copy(dst);

  EXPECT_EQ(report.DoneCount(), 2);
  EXPECT_EQ(nested.ProblemCount(), 1);
  EXPECT_EQ(nested.DoneCount(), 0);
  EXPECT_EQ(ReadAll(src + "/a.jpg"), Content(1));
  EXPECT_EQ(grid.beginUpdates, 1);
  EXPECT_EQ(grid.endUpdates, 1);
  EXPECT_TRUE(processor.Aborted);
  EXPECT_EQ(processor.RecycleFiles(1, 2).DoneCount(), 1);  // and runs once the job is over
}

// ---- Camera pictures

class CameraFileOpsTest : public FileOpsTest {
 protected:
  void SetUp() override {
    FileOpsTest::SetUp();
    grid.camera = &camera;
  }
  TThumbEx* AddCameraPicture(const QString& path, int seed,
                             tw::FakeTransferFailure failure = tw::FakeTransferFailure::None) {
    tw::FakeCameraItem& item = camera.AddItem(path, Content(seed));
    item.transferFailure = failure;
    return grid.AddDeviceItem(item.ref);
  }
  bool OnCamera(const QString& path) {
    for (const tw::FakeCameraItem& item : camera.Items())
      if (item.ref.Path() == path) return true;
    return false;
  }
  tw::FakeCamera camera;
};

TEST_F(CameraFileOpsTest, MoveDeletesFromTheCameraOnlyAfterACompleteFile) {
  TThumbEx* good = AddCameraPicture("/DCIM/100TEST/IMG_0001.JPG", 1);
  AddCameraPicture("/DCIM/100TEST/IMG_0002.JPG", 2, tw::FakeTransferFailure::Midway);
  AddCameraPicture("/DCIM/100TEST/IMG_0003.JPG", 3, tw::FakeTransferFailure::Short);
  AddCameraPicture("/DCIM/100TEST/IMG_0004.JPG", 4, tw::FakeTransferFailure::Refuse);

  const tw::FileJobReport report = Move(dst);

  EXPECT_EQ(report.DoneCount(), 1);
  EXPECT_EQ(report.ProblemCount(), 3);
  EXPECT_EQ(ReadAll(dst + "/IMG_0001.JPG"), Content(1));
  EXPECT_FALSE(OnCamera("/DCIM/100TEST/IMG_0001.JPG"));
  for (const char* kept : {"/DCIM/100TEST/IMG_0002.JPG", "/DCIM/100TEST/IMG_0003.JPG",
                           "/DCIM/100TEST/IMG_0004.JPG"})
    EXPECT_TRUE(OnCamera(kept)) << kept;
  // No partial picture under a real name: whatever arrived is whole.
  for (const QString& name : QDir(dst).entryList(QDir::Files | QDir::Hidden)) {
    const QByteArray bytes = ReadAll(dst + "/" + name);
    EXPECT_TRUE(bytes == Content(1) || bytes == Content(3)) << name.toStdString();
  }
  EXPECT_EQ(moved, QStringList{"/DCIM/100TEST/IMG_0001.JPG>" + dst + "/IMG_0001.JPG"});
  EXPECT_EQ(good->FileName_Full, dst + "/IMG_0001.JPG");
  EXPECT_TRUE(good->IsDeviceItem);
}

TEST_F(CameraFileOpsTest, CopyLeavesThePictureOnTheCameraAndNumbersACollision) {
  AddCameraPicture("/DCIM/100TEST/IMG_0001.JPG", 1);
  WriteFile(dst + "/IMG_0001.JPG", Content(99));

  const tw::FileJobReport report = Copy(dst);

  EXPECT_EQ(report.DoneCount(), 1);
  EXPECT_TRUE(OnCamera("/DCIM/100TEST/IMG_0001.JPG"));
  EXPECT_EQ(camera.calls.remove, 0);
  EXPECT_EQ(ReadAll(dst + "/IMG_0001.JPG"), Content(99));
  EXPECT_EQ(ReadAll(dst + "/IMG_0001_1.JPG"), Content(1));
  EXPECT_EQ(copied, QStringList{"/DCIM/100TEST/IMG_0001.JPG>" + dst + "/IMG_0001_1.JPG"});
}

// ---- Recycling and shell copies

TEST_F(FileOpsTest, RecycleRefusedByTheTrashKeepsTheFile) {
  SandboxHome home(tmp.path() + "/sandbox");
  tw::FakeCamera camera;
  grid.camera = &camera;
  TThumbEx* a = AddPicture("a.jpg", 1);
  AddPicture("b.jpg", 2);
  TThumbEx* c = AddPicture("c.jpg", 3);
  TThumbEx* device = grid.AddDeviceItem(camera.AddItem("/DCIM/IMG_1.JPG", Content(4)).ref);
  for (TThumbEx* item : {a, c, device}) grid.Select(item);

  tw::FileJobReport report;
  {
    tw::fs::ScopedFaultHook hook([&](Operation operation, const QString& path) {
      return operation == Operation::Trash && path.endsWith("/c.jpg") ? EACCES : 0;
    });
    report = processor.RecycleFiles(1, 2);
  }

  EXPECT_EQ(report.DoneCount(), 1);
  EXPECT_EQ(report.Count(FileOutcome::Failed), 1);
  EXPECT_EQ(report.Count(FileOutcome::Skipped), 1);  // the camera picture is no file
  EXPECT_EQ(ReadAll(home.TrashedFile("a.jpg")), Content(1));
  EXPECT_EQ(ReadAll(src + "/c.jpg"), Content(3));
  EXPECT_EQ(ReadAll(src + "/b.jpg"), Content(2));
  EXPECT_TRUE(camera.Contains(device->DeviceItem));
  EXPECT_EQ(grid.beginUpdates, 1);
  EXPECT_EQ(grid.endUpdates, 1);
  EXPECT_EQ(percents, (std::vector<int>{50, 100})) << "progress per file, the refused one too";
}

TEST_F(FileOpsTest, ShellCopyKeepsBothFilesOnACollision) {
  TThumbEx* a = AddPicture("a.jpg", 1);
  AddPicture("b.jpg", 2);
  grid.Select(a);
  WriteFile(dst + "/a.jpg", Content(99));

  const tw::FileJobReport report = processor.ShellCopyFiles(dst, 1, 2);

  EXPECT_EQ(report.DoneCount(), 1);
  EXPECT_EQ(ReadAll(dst + "/a.jpg"), Content(99));
  EXPECT_EQ(ReadAll(dst + "/a_1.jpg"), Content(1));
  EXPECT_FALSE(QFileInfo::exists(dst + "/b.jpg"));
  EXPECT_EQ(a->FileName_Full, src + "/a.jpg");  // the grid is not touched
  EXPECT_EQ(processor.ShellCopyFiles("relative", 1, 2).ProblemCount(), 1);
}

TEST_F(FileOpsTest, ShellCopyAndRecycleReportProgressUnderTheirCaptionsAndStopOnAbort) {
  SandboxHome home(tmp.path() + "/sandbox");
  for (int i = 0; i < 4; ++i) grid.Select(AddPicture(QStringLiteral("p%1.jpg").arg(i), i));
  processor.CopiesReportedAfterMs = 0;  // each copy reported before the next one starts
  QStringList captions;
  processor.OnProgress = [&](TLumigridShellProcessor* sender, int p) {
    percents.push_back(p);
    captions << sender->JobCaption;
    if (percents.size() == 2) sender->Abort();  // Esc during the second file's report
  };

  const tw::FileJobReport copy = processor.ShellCopyFiles(dst, 1, 2);
  EXPECT_EQ(percents, (std::vector<int>{25, 50, 100}));
  EXPECT_EQ(captions, QStringList(3, "Copy Files To " + dst));
  EXPECT_EQ(copy.DoneCount(), 2);
  EXPECT_EQ(copy.Count(FileOutcome::Skipped), 2);
  // The shell's file list runs from the last file to the first.
  EXPECT_EQ(ReadAll(dst + "/p3.jpg"), Content(3));
  EXPECT_EQ(ReadAll(dst + "/p2.jpg"), Content(2));
  EXPECT_FALSE(QFileInfo::exists(dst + "/p1.jpg"));
  EXPECT_EQ(QDir(dst).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2)
      << "no temporary left behind";
  EXPECT_TRUE(processor.JobCaption.isEmpty());

  percents.clear();
  captions.clear();
  const tw::FileJobReport recycle = processor.RecycleFiles(1, 2);
  EXPECT_EQ(percents, (std::vector<int>{25, 50, 100}));
  EXPECT_EQ(captions, QStringList(3, "Send Files To Recycle Bin"));
  EXPECT_EQ(recycle.DoneCount(), 2);
  EXPECT_EQ(ReadAll(src + "/p1.jpg"), Content(1)) << "not reached: stays";
  EXPECT_EQ(ReadAll(home.TrashedFile("p2.jpg")), Content(2));
  EXPECT_TRUE(processor.Aborted);
}

}  // namespace
