// The import run over real files: every picture ends either where it was or complete at its
// target, whatever happens on the way (a taken name, a destination that refuses writes, a full
// disk, a card pulled out, Esc), the undo record lists exactly what moved, and a run that left
// anything behind says so.
#include "app/import/import_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>

#include "app/import/undo_run.h"
#include "common/file_tree_hashes.h"
#include "common/image_fixtures.h"
#include "import_run_fixture.h"
#include "platform/file_system.h"
#include "platform/testing/fake_camera.h"

namespace {

using testfiles::ReadOrEmpty;
using testfiles::Sha256Hex;

// Every regular file under Root, relative, sorted.
QStringList FilesUnder(const QString& Root) {
  QStringList files;
  QDirIterator it(Root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(Root).relativeFilePath(it.next());
  files.sort();
  return files;
}

QByteArray Content(const QString& Name, int Size = 3000) {
  QByteArray bytes = Name.toUtf8() + ':';
  while (bytes.size() < Size) bytes += QByteArray::number(qHash(bytes.right(16)));
  bytes.truncate(Size);
  return bytes;
}

// A source folder and a destination folder, on one file system or on two (the shared-memory
// tmpfs and the temporary folder).
struct Places {
  explicit Places(bool AcrossDevices)
      : srcRoot(AcrossDevices ? std::make_unique<QTemporaryDir>(
                                    QStringLiteral("/dev/shm/tw-import-src-XXXXXX"))
                              : nullptr) {
    src = (srcRoot ? srcRoot->path() : root.path()) + QStringLiteral("/card");
    dest = root.path() + QStringLiteral("/dest");
    QDir().mkpath(src);
    QDir().mkpath(dest);
  }
  bool Valid() const { return root.isValid() && (!srcRoot || srcRoot->isValid()); }

  QTemporaryDir root;
  std::unique_ptr<QTemporaryDir> srcRoot;
  QString src, dest;
};

struct Picture {
  QString name;
  TDateTime date;
};

const Picture kFourPictures[] = {
    {"a.jpg", RunDay(2008, 5, 3)},
    {"b.jpg", RunDay(2008, 5, 9)},
    {"c.jpg", RunDay(2008, 6, 1)},
    {"d.jpg", RunDay(2008, 6, 2)},
};

// Adds the pictures and returns their contents by name.
std::map<QString, QByteArray> AddPictures(ImportRunFixture& F, const Places& P,
                                          std::initializer_list<Picture> Pictures,
                                          int Size = 3000) {
  std::map<QString, QByteArray> contents;
  for (const Picture& p : Pictures) {
    contents[p.name] = Content(p.name, Size);
    F.AddPicture(P.src + '/' + p.name, contents[p.name], p.date);
  }
  return contents;
}

std::map<QString, QByteArray> AddFour(ImportRunFixture& F, const Places& P, int Size = 3000) {
  return AddPictures(F, P, {kFourPictures[0], kFourPictures[1], kFourPictures[2], kFourPictures[3]},
                     Size);
}

// Where each picture of a month-grouped run belongs.
QString TargetOf(const Places& P, const QString& Name) {
  const QString month = Name < QStringLiteral("c") ? QStringLiteral("2008-05")
                                                    : QStringLiteral("2008-06");
  return P.dest + QStringLiteral("/Trip_") + month + '/' + Name;
}

// Every picture is either complete at its source or complete at its target, never lost and
// never half there; a move never leaves it at both places. Returns the names found at their
// targets.
QStringList CheckEachPictureWholeSomewhere(const Places& P,
                                           const std::map<QString, QByteArray>& Contents,
                                           bool Move) {
  QStringList atTarget;
  for (const auto& [name, bytes] : Contents) {
    const QString source = P.src + '/' + name;
    const QString target = TargetOf(P, name);
    const bool atSource = QFileInfo::exists(source);
    const bool there = QFileInfo::exists(target);
    EXPECT_TRUE(atSource || there) << name.toStdString() << " was lost";
    if (atSource) {
      EXPECT_EQ(ReadOrEmpty(source), bytes) << name.toStdString();
    }
    if (there) {
      EXPECT_EQ(ReadOrEmpty(target), bytes) << name.toStdString();
      atTarget << name;
    }
    if (Move) {
      EXPECT_FALSE(atSource && there) << name.toStdString() << " is at both places";
    }
  }
  EXPECT_EQ(HiddenFilesUnder(P.dest), QStringList()) << "temporaries left behind";
  return atTarget;
}

// The undo record holds exactly the moves of these pictures, in the order of the run.
void ExpectRecorded(const TTW_UndoRecord& Undo, const Places& P, const QStringList& Names) {
  std::vector<std::pair<QString, QString>> expected, recorded;
  for (const QString& name : Names) expected.emplace_back(P.src + '/' + name, TargetOf(P, name));
  for (const TTW_UndoRecord::Entry& e : Undo.Entries()) recorded.emplace_back(e.Source, e.Target);
  EXPECT_EQ(recorded, expected);
}

TEST(ImportRun, MovesAndCopiesIntoTheDatedTreeOnOneFileSystemAndAcrossTwo) {
  struct Case {
    const char* name;
    bool move;
    bool acrossDevices;
  };
  const Case cases[] = {
      {"move, one file system", true, false},
      {"move, across devices", true, true},
      {"copy, one file system", false, false},
      {"copy, across devices", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Places p(c.acrossDevices);
    ASSERT_TRUE(p.Valid());
    ImportRunFixture f(p.dest);
    f.observer.ImportMode = c.move ? 0 : 1;
    const auto contents = AddFour(f, p);
    // Only the last import can be undone: the record of an earlier one is gone before the
    // first file of this one moves.
    f.undo.RecordMovedFile(QStringLiteral("/earlier/x.jpg"), QStringLiteral("/photos/x.jpg"));
    int earlierAtAFile = 0;
    f.OnFileProgress = [&](int) { earlierAtAFile += f.undo.Targets().contains("/photos/x.jpg"); };

    const TTW_ImportRunResult result = f.Run();
    EXPECT_EQ(earlierAtAFile, 0) << "the earlier import's record was still there";

    EXPECT_EQ(FilesUnder(p.dest),
              QStringList({"Trip_2008-05/a.jpg", "Trip_2008-05/b.jpg", "Trip_2008-06/c.jpg",
                           "Trip_2008-06/d.jpg"}));
    EXPECT_EQ(CheckEachPictureWholeSomewhere(p, contents, c.move).size(), 4);
    EXPECT_EQ(FilesUnder(p.src).size(), c.move ? 0 : 4);
    EXPECT_EQ(result.Imported(), 4);
    EXPECT_FALSE(result.Aborted);
    EXPECT_EQ(f.prompter.messages, QStringList()) << "no message after a clean run";
    // Each folder's display shows before its first file and closes after its last.
    EXPECT_EQ(f.folderProgress, QList<int>({0, 100, 0, 150}));
    if (c.move) {
      ExpectRecorded(f.undo, p, {"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
      // And back again, every byte where it was.
      const TTW_UndoRunResult undone = RunUndoImport(f.undo, f.prompter, {}, {});
      EXPECT_TRUE(undone.Message.isEmpty());
      EXPECT_TRUE(f.undo.IsEmpty());
      EXPECT_EQ(FilesUnder(p.dest), QStringList());
      for (const auto& [name, bytes] : contents) EXPECT_EQ(ReadOrEmpty(p.src + '/' + name), bytes);
    } else {
      EXPECT_TRUE(f.undo.IsEmpty()) << "a copy leaves nothing to undo";
    }
  }
}

TEST(ImportRun, SubjectStyleFillsOneFolderWithoutFolderProgress) {
  Places p(false);
  ImportRunFixture f(p.dest);
  TLG_Shell_FolderRenameFormat folder = f.observer.GetFolderFormat();
  folder.RenameOptions = 2;
  f.observer.SetFolderFormat(folder);
  AddFour(f, p);
  const TTW_ImportRunResult result = f.Run();
  EXPECT_EQ(FilesUnder(p.dest),
            QStringList({"Trip/a.jpg", "Trip/b.jpg", "Trip/c.jpg", "Trip/d.jpg"}));
  EXPECT_EQ(result.FoldersReached, 1);
  EXPECT_EQ(f.folderProgress, QList<int>({0})) << "shown at once, no progress of its own";
  EXPECT_EQ(f.fileProgress.last(), 100);
  EXPECT_EQ(f.undo.Entries().size(), 4u);
}

TEST(ImportRun, ATakenNameIsNeverReplaced) {
  for (const bool move : {true, false}) {
    SCOPED_TRACE(move ? "move" : "copy");
    Places p(false);
    ImportRunFixture f(p.dest);
    f.observer.ImportMode = move ? 0 : 1;
    testfiles::Write(p.dest + "/Trip_2008-05/a.jpg", "the picture already there");
    const auto contents = AddPictures(f, p, {kFourPictures[0]});
    const TTW_ImportRunResult result = f.Run();
    EXPECT_EQ(ReadOrEmpty(p.dest + "/Trip_2008-05/a.jpg"), "the picture already there");
    EXPECT_EQ(ReadOrEmpty(p.dest + "/Trip_2008-05/a_1.jpg"), contents.at("a.jpg"));
    EXPECT_EQ(QFileInfo::exists(p.src + "/a.jpg"), !move);
    EXPECT_EQ(result.Imported(), 1);
    EXPECT_TRUE(f.prompter.messages.isEmpty());
    if (move) {
      ASSERT_EQ(f.undo.Entries().size(), 1u);
      EXPECT_EQ(f.undo.Entries()[0].Target, p.dest + "/Trip_2008-05/a_1.jpg");
    }
  }
}

TEST(ImportRun, SubjectsThatWouldLeaveTheDestinationWriteNothingOutsideIt) {
  struct Case {
    const char* subject;
    std::uint8_t renameOptions;
    bool divide;
  };
  const Case cases[] = {
      {"..", 0, true},   {"..", 0, false},  {"..", 1, true},  {"..", 2, false},
      {"a/b", 0, true},  {"a/b", 2, false}, {"../x", 0, true}, {"../x", 2, false},
      {".", 0, true},    {"/etc", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.subject) + " style " + std::to_string(c.renameOptions) +
                 (c.divide ? " divided" : " joined"));
    Places p(false);
    ImportRunFixture f(p.dest);
    f.observer.SetDivideTree(c.divide);
    TLG_Shell_FolderRenameFormat folder = f.observer.GetFolderFormat();
    folder.RenameOptions = c.renameOptions;
    folder.Subject = QString::fromUtf8(c.subject);  // as a preset file could hand it over
    f.observer.SetFolderFormat(folder);
    const auto contents = AddFour(f, p);
    const ContentCounts before = HashFilesUnder({p.root.path()});

    f.Run();

    EXPECT_EQ(QDir(p.root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"card", "dest"}));
    EXPECT_EQ(LostContents(before, HashFilesUnder({p.root.path()})), QStringList());
    EXPECT_EQ(FilesUnder(p.dest).size() + FilesUnder(p.src).size(), 4);
    for (const TTW_UndoRecord::Entry& e : f.undo.Entries())
      EXPECT_TRUE(e.Target.startsWith(p.dest + '/')) << e.Target.toStdString();
  }
}

// A destination that takes no writes (a read-only mount; CI runs as root, so the file-system
// layer is asked to refuse): nothing moves, nothing is recorded, and the run says so.
TEST(ImportRun, AReadOnlyDestinationKeepsEveryPictureAndSaysSo) {
  for (const bool move : {true, false}) {
    SCOPED_TRACE(move ? "move" : "copy");
    Places p(false);
    ImportRunFixture f(p.dest);
    f.observer.ImportMode = move ? 0 : 1;
    const auto contents = AddFour(f, p);
    const QString dest = p.dest;
    tw::fs::ScopedFaultHook hook([dest](tw::fs::Operation op, const QString& path) {
      if (op == tw::fs::Operation::MoveRename) return EROFS;
      return path.startsWith(dest) ? EROFS : 0;
    });
    const TTW_ImportRunResult result = f.Run();
    for (const auto& [name, bytes] : contents) EXPECT_EQ(ReadOrEmpty(p.src + '/' + name), bytes);
    EXPECT_EQ(FilesUnder(p.dest), QStringList());
    EXPECT_EQ(result.Failed(), 4);
    EXPECT_EQ(result.Imported(), 0);
    EXPECT_TRUE(f.undo.IsEmpty());
    ASSERT_EQ(f.prompter.messages.size(), 1);
    EXPECT_TRUE(f.prompter.messages[0].startsWith("4 of 4 files could not be imported."))
        << f.prompter.messages[0].toStdString();
  }
}

// A small tmpfs mounted for the test (root with the right to mount), else nothing.
class SmallTmpfs {
 public:
  SmallTmpfs(const QString& Path, const char* Size) : path_(Path) {
    QDir().mkpath(Path);
    const QByteArray options = QByteArray("size=") + Size;
    mounted_ = ::geteuid() == 0 &&
               ::mount("tmpfs", QFile::encodeName(Path).constData(), "tmpfs", 0,
                       options.constData()) == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

 private:
  QString path_;
  bool mounted_ = false;
};

// A disk that fills up in the middle of the run: the pictures that fit are complete at their
// targets, the others stay where they were, no temporary is left, and the run says so. A real
// small tmpfs where the test may mount one; otherwise the file-system layer reports ENOSPC for
// the writes after the first two files.
TEST(ImportRun, AFullDiskLeavesEveryPictureWholeAndSaysSo) {
  for (const bool move : {true, false}) {
    SCOPED_TRACE(move ? "move" : "copy");
    Places p(false);
    ImportRunFixture f(p.dest);
    f.observer.ImportMode = move ? 0 : 1;
    SmallTmpfs disk(p.dest, "2600k");
    // Pictures of 1 MiB: two fit, the third does not.
    const auto contents = AddFour(f, p, 1 << 20);
    std::unique_ptr<tw::fs::ScopedFaultHook> hook;
    if (!disk.Mounted()) {
      const QString dest = p.dest;
      hook = std::make_unique<tw::fs::ScopedFaultHook>(
          [dest](tw::fs::Operation op, const QString& path) {
            if (op == tw::fs::Operation::MoveRename) return EXDEV;  // another device
            const bool late = path.endsWith("/c.jpg") || path.endsWith("/d.jpg");
            return op == tw::fs::Operation::Write && path.startsWith(dest) && late ? ENOSPC : 0;
          });
    }
    const TTW_ImportRunResult result = f.Run();
    const QStringList placed = CheckEachPictureWholeSomewhere(p, contents, move);
    EXPECT_GE(placed.size(), 1);
    EXPECT_LE(placed.size(), 3);
    EXPECT_EQ(result.Failed(), 4 - placed.size());
    ASSERT_EQ(f.prompter.messages.size(), 1);
    EXPECT_TRUE(f.prompter.messages[0].startsWith(
        QStringLiteral("%1 of 4 files could not be imported.").arg(4 - placed.size())))
        << f.prompter.messages[0].toStdString();
    if (move) ExpectRecorded(f.undo, p, placed);
  }
}

// The card is pulled out after the second picture: its pictures are really gone from the
// source. Those already imported are complete; the run counts the rest as not imported.
TEST(ImportRun, ACardPulledOutInTheMiddleIsReportedNotTakenForSuccess) {
  for (const bool acrossDevices : {false, true}) {
    for (const bool move : {true, false}) {
      SCOPED_TRACE(std::string(move ? "move" : "copy") + (acrossDevices ? ", across" : ", one"));
      Places p(acrossDevices);
      ASSERT_TRUE(p.Valid());
      ImportRunFixture f(p.dest);
      f.observer.ImportMode = move ? 0 : 1;
      const auto contents = AddFour(f, p);
      int reports = 0;
      f.OnFileProgress = [&](int) {
        if (++reports == 2) {
          QFile::remove(p.src + "/c.jpg");
          QFile::remove(p.src + "/d.jpg");
        }
      };
      const TTW_ImportRunResult result = f.Run();
      EXPECT_EQ(ReadOrEmpty(TargetOf(p, "a.jpg")), contents.at("a.jpg"));
      EXPECT_EQ(ReadOrEmpty(TargetOf(p, "b.jpg")), contents.at("b.jpg"));
      EXPECT_EQ(FilesUnder(p.dest), QStringList({"Trip_2008-05/a.jpg", "Trip_2008-05/b.jpg"}));
      EXPECT_EQ(result.Failed(), 2);
      ASSERT_EQ(f.prompter.messages.size(), 1);
      EXPECT_TRUE(f.prompter.messages[0].startsWith("2 of 4 files could not be imported."));
      if (move) ExpectRecorded(f.undo, p, {"a.jpg", "b.jpg"});
    }
  }
}

// Esc in the middle, as the progress display passes it on (the shell processor's abort during
// a transfer) or as the window's flag seen between folders: the run stops, every picture is
// whole at one place, the folders not reached are not made, the record lists exactly what
// moved, the last report closes the progress display, and the pending turns still happen.
TEST(ImportRun, EscInTheMiddleLeavesEveryPictureWholeAtOnePlace) {
  struct Case {
    const char* name;
    bool move;
    bool acrossDevices;
    bool throughProcessor;  // Esc reaches the running transfer, else the window's flag
  };
  const Case cases[] = {
      {"move, one file system, during a transfer", true, false, true},
      {"move, across devices, during a transfer", true, true, true},
      {"copy, across devices, during a transfer", false, true, true},
      {"move, one file system, between folders", true, false, false},
      {"copy, one file system, between folders", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Places p(c.acrossDevices);
    ASSERT_TRUE(p.Valid());
    ImportRunFixture f(p.dest);
    f.observer.ImportMode = c.move ? 0 : 1;
    auto contents = AddFour(f, p);
    // A third month, with a picture marked for a turn (a real JPEG of 16 x 8).
    const auto more = AddPictures(f, p, {{"e.jpg", RunDay(2008, 7, 1)}});
    contents.insert(more.begin(), more.end());
    const fixtures::JpegRecipe recipe = fixtures::Sized(16, 8);
    const QString turned = fixtures::WriteJpeg(p.src + "/turn.jpg", recipe);
    ++f.items.Count;
    TThumbEx* marked = f.grid.AddFileItem(turned);
    marked->FileDate = RunDay(2008, 7, 20);  // in the folder never reached
    f.grid.Mark(marked, rotClockwise);

    bool windowAbort = false;
    int reports = 0;
    f.OnFileProgress = [&](int) {
      if (++reports != 2) return;  // Esc after the second picture of the first folder
      if (c.throughProcessor)
        f.shell.Abort();
      else
        windowAbort = true;
    };
    const TTW_ImportRunResult result = f.Run([&] { return windowAbort; });

    EXPECT_TRUE(result.Aborted);
    EXPECT_EQ(result.FoldersReached, 1);
    EXPECT_FALSE(QFileInfo::exists(p.dest + "/Trip_2008-06")) << "a folder not reached was made";
    EXPECT_FALSE(QFileInfo::exists(p.dest + "/Trip_2008-07"));
    const QStringList placed = CheckEachPictureWholeSomewhere(p, contents, c.move);
    EXPECT_EQ(placed, QStringList({"a.jpg", "b.jpg"}));
    EXPECT_EQ(ReadOrEmpty(p.src + "/e.jpg"), contents.at("e.jpg"));
    if (c.move)
      ExpectRecorded(f.undo, p, {"a.jpg", "b.jpg"});
    else
      EXPECT_TRUE(f.undo.IsEmpty());
    EXPECT_EQ(f.folderProgress.last(), 100);
    EXPECT_EQ(marked->Rotation, rotNone) << "the pending turn was not applied after the abort";
    EXPECT_EQ(f.prompter.messages, QStringList()) << "an abort alone is no failure";
  }
}

// Esc pressed as the second folder's progress display appears: that folder is not made and
// its pictures stay where they were.
TEST(ImportRun, EscAsAFolderStartsLeavesThatFolderUntouched) {
  Places p(false);
  ImportRunFixture f(p.dest);
  const auto contents = AddFour(f, p);
  bool windowAbort = false;
  int starts = 0;
  f.OnFolderProgress = [&](int Percent) {
    if (Percent == 0 && ++starts == 2) windowAbort = true;
  };
  const TTW_ImportRunResult result = f.Run([&] { return windowAbort; });
  EXPECT_TRUE(result.Aborted);
  EXPECT_EQ(result.FoldersReached, 1);
  EXPECT_FALSE(QFileInfo::exists(p.dest + "/Trip_2008-06"));
  EXPECT_EQ(CheckEachPictureWholeSomewhere(p, contents, true), QStringList({"a.jpg", "b.jpg"}));
  EXPECT_EQ(f.folderProgress, QList<int>({0, 100, 0, 100})) << "the display closed at the end";
}

// A picture the run could only copy (its source cannot be removed, as on a write-protected
// card) is imported but not recorded as a move, so undo never takes the only copy away.
TEST(ImportRun, APictureThatCouldOnlyBeCopiedIsNotRecordedAndIsReported) {
  Places p(false);
  ImportRunFixture f(p.dest);
  const auto contents = AddPictures(f, p, {kFourPictures[0], kFourPictures[1]});
  const QString src = p.src;
  tw::fs::ScopedFaultHook hook([src](tw::fs::Operation op, const QString& path) {
    if (op == tw::fs::Operation::MoveRename) return EXDEV;
    return op == tw::fs::Operation::Unlink && path == src + "/b.jpg" ? EROFS : 0;
  });
  const TTW_ImportRunResult result = f.Run();
  EXPECT_EQ(ReadOrEmpty(TargetOf(p, "a.jpg")), contents.at("a.jpg"));
  EXPECT_EQ(ReadOrEmpty(TargetOf(p, "b.jpg")), contents.at("b.jpg"));
  EXPECT_EQ(ReadOrEmpty(p.src + "/b.jpg"), contents.at("b.jpg"));
  ExpectRecorded(f.undo, p, {"a.jpg"});
  EXPECT_EQ(result.Imported(), 2);
  ASSERT_EQ(f.prompter.messages.size(), 1);
  EXPECT_TRUE(f.prompter.messages[0].startsWith(
      "1 file was copied but could not be removed from where it was."));
}

// Moves to another device are copies until their sources go: those of one folder are synced
// together, as copies are, not one file system sync per picture.
TEST(ImportRun, MovesToAnotherDeviceAreSyncedTogether) {
  Places p(false);
  ImportRunFixture f(p.dest);
  const auto contents = AddFour(f, p);
  int syncs = 0;
  tw::fs::ScopedFaultHook hook([&syncs](tw::fs::Operation op, const QString&) {
    if (op == tw::fs::Operation::SyncFs) ++syncs;
    return op == tw::fs::Operation::MoveRename ? EXDEV : 0;
  });
  f.Run();
  EXPECT_EQ(CheckEachPictureWholeSomewhere(p, contents, true).size(), 4);
  EXPECT_EQ(syncs, 2) << "one sync per folder";
  ExpectRecorded(f.undo, p, {"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
}

// Pictures moved off a camera are recorded as they arrive, but a camera cannot take them back:
// the record is emptied at the end, so undo offers nothing. The pictures are off the camera
// and whole in the destination.
TEST(ImportRun, ACameraMoveLeavesNothingToUndo) {
  Places p(false);
  ImportRunFixture f(p.dest);
  tw::FakeCamera camera;
  f.grid.camera = &camera;
  f.observer.BrowseMode = 1;
  f.observer.ImportMode = 0;
  std::map<QString, QByteArray> contents;
  for (const Picture& picture : kFourPictures) {
    contents[picture.name] = Content(picture.name);
    const tw::FakeCameraItem& onCamera =
        camera.AddItem("/DCIM/100TEST/" + picture.name, contents[picture.name]);
    TThumbEx* item = f.grid.AddDeviceItem(onCamera.ref);
    item->FileDate = picture.date;
    ++f.items.Count;
  }
  int recordedDuringTheRun = 0;
  f.OnFileProgress = [&](int) { recordedDuringTheRun = int(f.undo.Entries().size()); };

  const TTW_ImportRunResult result = f.Run();

  EXPECT_EQ(result.Imported(), 4);
  for (const auto& [name, bytes] : contents) EXPECT_EQ(ReadOrEmpty(TargetOf(p, name)), bytes);
  EXPECT_TRUE(camera.Items().empty()) << "the moved pictures are still on the camera";
  EXPECT_GT(recordedDuringTheRun, 0) << "the moves were never recorded, so nothing was emptied";
  EXPECT_TRUE(f.undo.IsEmpty()) << "a camera import left something to undo";
}

TEST(ImportRun, ARefusedDestinationTouchesNothing) {
  for (const char* dest : {"", "relative/dest"}) {
    SCOPED_TRACE(dest);
    Places p(false);
    ImportRunFixture f(QString::fromUtf8(dest));
    const auto contents = AddFour(f, p);
    f.undo.RecordMovedFile("/earlier/x.jpg", "/dest/x.jpg");
    const TTW_ImportRunResult result = f.Run();
    EXPECT_TRUE(result.Refused);
    EXPECT_EQ(FilesUnder(p.src).size(), 4);
    EXPECT_EQ(f.prompter.messages.size(), 1);
    EXPECT_EQ(f.undo.Entries().size(), 1u) << "a refused run keeps the last import's record";
  }
}

TEST(ImportRun, NamesFollowTheConfirmedSettingsNotTheProcessorsLastFormats) {
  Places p(false);
  ImportRunFixture f(p.dest);
  TLG_Shell_FileRenameFormat file = f.observer.GetFileFormat();
  file.RenameOptions = 1;  // date-time, then the subject
  file.DateFormat = QStringLiteral("YYYY?MM?DD");
  file.TimeFormat = QStringLiteral("HH?NN?SS");
  file.SepMain = QStringLiteral("_");
  file.SepDate = QStringLiteral("-");
  file.SepTime = QStringLiteral("-");
  file.UseExif = false;
  f.observer.SetFileFormat(file);
  f.observer.SetMinorSubject(QStringLiteral("Beach"));
  // The processor still holds its factory formats, which keep the names.
  AddPictures(f, p, {kFourPictures[0]});
  f.Run();
  const QStringList files = FilesUnder(p.dest);
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(files[0].startsWith("Trip_2008-05/2008-05-03 12-00-00_Beach")) << files[0].toStdString();
  EXPECT_EQ(f.shell.FileRenameFormat, TLumigridShellProcessor().FileRenameFormat)
      << "the processor's own formats are put back";
}

}  // namespace
