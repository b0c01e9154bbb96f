// The desktop trash against the real conditions a trash meets: names that need encoding, a
// second file of a name, a full file system, an info folder the user cannot write, and
// top-directory trash folders that are links or other users'. A file system of its own is a
// small tmpfs mounted in a private mount namespace of a child process (nothing stays mounted
// when it dies); another user is nobody (65534), in a child that gives up root. Every check
// reads the .trashinfo back as a desktop would: its Path percent-decoded must name the file, and
// renaming the trashed file there must restore it.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include "common/file_bytes.h"
#include "common/sandbox_home.h"
#include "common/side_process.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <ctime>
#include <functional>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

using tw::fs::Operation;

QByteArray Native(const QString& path) { return QFile::encodeName(path); }
QByteArray ReadFile(const QString& path) { return testfiles::ReadOrEmpty(path); }
void WriteFile(const QString& path, const QByteArray& data) { testfiles::Write(path, data); }

bool Exists(const QString& path) {
  struct stat st;
  return ::lstat(Native(path).constData(), &st) == 0;
}

// Every entry of a folder, hidden ones included; empty for a missing folder.
QStringList Listing(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

void MakeFolder(const QString& path, mode_t mode, uid_t owner = 0) {
  ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
  ASSERT_EQ(::chmod(Native(path).constData(), mode), 0) << path.toStdString();
  if (owner != ::getuid()) {
    ASSERT_EQ(::chown(Native(path).constData(), owner, owner), 0);
  }
}

void GiveToNobody(const QString& path) {
  ASSERT_EQ(::lchown(Native(path).constData(), kNobodyId, kNobodyId), 0) << path.toStdString();
}

QString Env(const char* name) { return qEnvironmentVariable(name); }

// A .trashinfo as a desktop reads it.
struct TrashInfo {
  bool whole = false;     // exactly the group line, Path and DeletionDate, each ended by a newline
  QByteArray encodedPath;  // Path as written
  QByteArray path;         // Path percent-decoded
  QDateTime deleted;       // DeletionDate, as written (a local time)
};

TrashInfo ReadTrashInfo(const QString& infoFile) {
  TrashInfo info;
  const QByteArray text = ReadFile(infoFile);
  const QList<QByteArray> lines = text.split('\n');
  static const QRegularExpression date(
      QStringLiteral("^DeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)$"));
  const QRegularExpressionMatch dateLine =
      lines.size() == 4 ? date.match(QString::fromLatin1(lines[2])) : QRegularExpressionMatch();
  info.whole = lines.size() == 4 && lines[0] == "[Trash Info]" && lines[1].startsWith("Path=") &&
               dateLine.hasMatch() && lines[3].isEmpty();
  if (lines.size() > 1 && lines[1].startsWith("Path=")) {
    info.encodedPath = lines[1].mid(5);
    info.path = QByteArray::fromPercentEncoding(info.encodedPath);
  }
  if (dateLine.hasMatch())
    info.deleted = QDateTime::fromString(dateLine.captured(1), Qt::ISODate);
  return info;
}

// The trash folder a file went to, and its info file: files/<name> -> info/<name>.trashinfo.
QString InfoFileOf(const QString& inTrash) {
  const QFileInfo trashed(inTrash);
  return QFileInfo(trashed.absolutePath()).absolutePath() + QStringLiteral("/info/") +
         trashed.fileName() + QStringLiteral(".trashinfo");
}

// `original` (which held `bytes`) is now `inTrash`, its .trashinfo is whole, and its Path
// (relative to `topdir` when given) restores it: renamed back there, the file is the original.
void ExpectRestorable(const QString& original, const QByteArray& bytes, const QString& inTrash,
                      const QString& topdir = {}) {
  EXPECT_FALSE(Exists(original)) << original.toStdString();
  EXPECT_EQ(ReadFile(inTrash), bytes) << inTrash.toStdString();
  const TrashInfo info = ReadTrashInfo(InfoFileOf(inTrash));
  ASSERT_TRUE(info.whole) << ReadFile(InfoFileOf(inTrash)).toStdString();
  const QByteArray real = Native(QFileInfo(QFileInfo(original).absolutePath()).canonicalFilePath() +
                                 QLatin1Char('/') + QFileInfo(original).fileName());
  if (topdir.isEmpty()) {
    EXPECT_EQ(info.path, real);
  } else {
    EXPECT_FALSE(info.path.startsWith('/')) << "Path is relative to the top folder";
    EXPECT_EQ(Native(topdir) + '/' + info.path, real);
  }
  const QString restored = QFile::decodeName(topdir.isEmpty() ? info.path : Native(topdir) + '/' + info.path);
  ASSERT_TRUE(tw::fs::RenameNoReplace(inTrash, restored).ok());
  EXPECT_EQ(ReadFile(original), bytes);
  QFile::remove(InfoFileOf(inTrash));
}

// The names of the table tests: plain, with a "%" (a restore of an unencoded Path gives
// "100A.jpg"), with a newline (which would break the file's lines), and with non-ASCII text.
struct NameCase {
  const char* name;
  const char* encodedEnd;  // how Path ends
};
const NameCase kNames[] = {
    {"a.jpg", "/a.jpg"},
    {"100%41.jpg", "/100%2541.jpg"},
    {"two\nlines.jpg", "/two%0Alines.jpg"},
    {"\xC3\xBC b.jpg", "/%C3%BC%20b.jpg"},
};

// ---- the home trash, in this process ---------------------------------------------------------

class TrashTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }
  QTemporaryDir dir_;
};

TEST_F(TrashTest, HomeTrashWritesAPathThatRestoresEveryName) {
  SandboxHome home(dir_.path());
  for (const NameCase& row : kNames) {
    const QString name = QString::fromUtf8(row.name);
    const QString path = Path(QStringLiteral("src/") + name);
    WriteFile(path, "photo " + QByteArray(row.name));

    QString inTrash;
    const tw::fs::Result result = tw::fs::MoveToTrash(path, &inTrash);

    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(inTrash, home.TrashedFile(name));
    EXPECT_TRUE(ReadTrashInfo(home.TrashInfo(name)).encodedPath.endsWith(row.encodedEnd))
        << ReadFile(home.TrashInfo(name)).toStdString();
    ExpectRestorable(path, "photo " + QByteArray(row.name), inTrash);
  }
}

// The deletion date is the local time, not UTC: here 14 hours ahead of it.
TEST_F(TrashTest, DeletionDateIsTheLocalTime) {
  SandboxHome home(dir_.path());
  const QString path = Path(QStringLiteral("src/a.jpg"));
  WriteFile(path, "photo");
  QString inTrash;
  QDateTime localNow;
  {
    ScopedEnvironment zone({{"TZ", "TWK-14"}});
    ::tzset();
    const tw::fs::Result result = tw::fs::MoveToTrash(path, &inTrash);
    localNow = QDateTime::currentDateTimeUtc().addSecs(14 * 3600);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
  }
  ::tzset();
  const TrashInfo info = ReadTrashInfo(InfoFileOf(inTrash));
  ASSERT_TRUE(info.whole);
  const QDateTime written(info.deleted.date(), info.deleted.time(), Qt::UTC);
  const QDateTime expected(localNow.date(), localNow.time(), Qt::UTC);
  EXPECT_LE(qAbs(written.secsTo(expected)), 120) << info.deleted.toString().toStdString();
}

// A second file of a name takes the next free one; a file already in files/ under a name (one
// whose record is gone) is never replaced, and the record written for that name goes again.
TEST_F(TrashTest, ATakenNameIsNeverReplacedAndTheNextOneIsUsed) {
  SandboxHome home(dir_.path());
  WriteFile(home.TrashedFile(QStringLiteral("a.jpg")), "orphan without a record");
  QDir().mkpath(home.Data() + QStringLiteral("/Trash/info"));
  for (const QString& folder : {home.Data() + "/Trash", home.Data() + "/Trash/files",
                                home.Data() + "/Trash/info"})
    ::chmod(Native(folder).constData(), 0700);

  const struct {
    const char* folder;
    const char* expected;
  } rows[] = {{"one", "a.2.jpg"}, {"two", "a.3.jpg"}};
  for (const auto& row : rows) {
    const QString path = Path(QStringLiteral("%1/a.jpg").arg(row.folder));
    WriteFile(path, row.folder);
    QString inTrash;
    const tw::fs::Result result = tw::fs::MoveToTrash(path, &inTrash);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(inTrash, home.TrashedFile(QString::fromLatin1(row.expected)));
    ExpectRestorable(path, row.folder, inTrash);
    WriteFile(path, row.folder);
    ASSERT_TRUE(tw::fs::MoveToTrash(path, &inTrash).ok());  // back in, for the next row
  }
  EXPECT_EQ(ReadFile(home.TrashedFile(QStringLiteral("a.jpg"))), "orphan without a record");
  EXPECT_FALSE(Exists(home.TrashInfo(QStringLiteral("a.jpg"))));
}

// Another program puts a file under the chosen name in files/ between the record and the rename
// (the hook only times it): that file is never replaced, its name's record goes again, and the
// file takes the next name.
TEST_F(TrashTest, ANameTakenRightBeforeTheRenameIsNeverReplaced) {
  SandboxHome home(dir_.path());
  const QString path = Path(QStringLiteral("src/a.jpg"));
  WriteFile(path, "photo");
  const QString intruder = home.TrashedFile(QStringLiteral("a.jpg"));
  tw::fs::ScopedFaultHook hook([&](Operation operation, const QString& target) {
    if (operation == Operation::Rename && target == intruder && !Exists(intruder))
      WriteFile(intruder, "another program's file");
    return 0;
  });
  QString inTrash;
  const tw::fs::Result result = tw::fs::MoveToTrash(path, &inTrash);
  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  EXPECT_EQ(inTrash, home.TrashedFile(QStringLiteral("a.2.jpg")));
  EXPECT_EQ(ReadFile(intruder), "another program's file");
  EXPECT_FALSE(Exists(home.TrashInfo(QStringLiteral("a.jpg"))));
  ExpectRestorable(path, "photo", inTrash);
}

// A rename into files/ that fails leaves the file where it was and no record for it.
TEST_F(TrashTest, ARefusedRenameTakesTheRecordBack) {
  SandboxHome home(dir_.path());
  const QString path = Path(QStringLiteral("src/a.jpg"));
  WriteFile(path, "photo");
  tw::fs::ScopedFaultHook hook([](Operation operation, const QString& target) {
    return operation == Operation::Rename && target.contains(QStringLiteral("/Trash/files/")) ? EIO
                                                                                               : 0;
  });
  const tw::fs::Result result = tw::fs::MoveToTrash(path);
  EXPECT_EQ(result.error, EIO);
  EXPECT_EQ(ReadFile(path), "photo");
  EXPECT_EQ(Listing(home.Data() + QStringLiteral("/Trash/info")), QStringList());
}

// Home trash folders that are symbolic links are not used, not even to a folder of the user's
// on the same disk: the file stays, and the message names the link.
TEST_F(TrashTest, HomeTrashFoldersThatAreLinksAreNotUsed) {
  for (const char* linked : {"Trash", "Trash/files", "Trash/info"}) {
    QTemporaryDir dir;
    SandboxHome home(dir.path());
    const QString elsewhere = dir.path() + QStringLiteral("/elsewhere");
    MakeFolder(elsewhere, 0700, ::getuid());
    MakeFolder(home.Data() + QStringLiteral("/Trash"), 0700, ::getuid());
    const QString link = home.Data() + QLatin1Char('/') + QLatin1String(linked);
    QDir(link).removeRecursively();
    ASSERT_EQ(::symlink(Native(elsewhere).constData(), Native(link).constData()), 0);
    const QString path = dir.path() + QStringLiteral("/src/a.jpg");
    WriteFile(path, "photo");

    const tw::fs::Result result = tw::fs::MoveToTrash(path);

    EXPECT_EQ(result.error, ELOOP) << linked;
    EXPECT_TRUE(result.message.contains(QStringLiteral("symbolic link"))) << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(link)) << result.message.toStdString();
    EXPECT_EQ(ReadFile(path), "photo") << linked;
    EXPECT_EQ(Listing(elsewhere), QStringList()) << linked;
  }
}

// ---- child processes: a tmpfs of their own, the user nobody ---------------------------------

// The side scenarios, run by TrashSide.DISABLED_Run in a child process.
using Scenario = std::function<void()>;
std::map<QString, Scenario>& Scenarios();

// A folder below the outer test's folder, for a home or for files off the tmpfs.
QString Outer(const QString& name) { return Env("TW_TRASH_ROOT") + QLatin1Char('/') + name; }
QString Mount() { return Env("TW_TRASH_MOUNT"); }

// Empties the tmpfs between rows.
void ClearMount() {
  for (const QString& name : Listing(Mount())) {
    const QString path = Mount() + QLatin1Char('/') + name;
    if (QFileInfo(path).isSymLink() || !QFileInfo(path).isDir())
      QFile::remove(path);
    else
      QDir(path).removeRecursively();
  }
  ::chmod(Native(Mount()).constData(), 0755);
}

// The environment of a home of the user nobody's (made and given to nobody here).
QList<std::pair<QByteArray, QByteArray>> NobodyHome(const QString& root) {
  QList<std::pair<QByteArray, QByteArray>> env;
  const std::pair<const char*, const char*> folders[] = {{"HOME", "home"},
                                                         {"XDG_CONFIG_HOME", "config"},
                                                         {"XDG_CACHE_HOME", "cache"},
                                                         {"XDG_DATA_HOME", "data"},
                                                         {"XDG_RUNTIME_DIR", "runtime"}};
  MakeFolder(root, 0755, kNobodyId);
  for (const auto& [variable, folder] : folders) {
    const QString path = root + QLatin1Char('/') + QLatin1String(folder);
    MakeFolder(path, 0700, kNobodyId);
    env.append({variable, Native(path)});
  }
  env.append({"TW_TRASH_HOME", Native(root)});
  return env;
}

// Runs `scenario` in a child; `tmpfs` mounts one at the mount point first, `nobody` makes the
// child the user nobody. Returns the outcome (the caller skips on MountRefused).
SideResult RunScenario(const QString& scenario, const QString& root, bool tmpfs, bool nobody,
                       QList<std::pair<QByteArray, QByteArray>> env = {}) {
  SideProcess side;
  side.test = "TrashSide.DISABLED_Run";
  env.append({"TW_TRASH_SIDE", scenario.toUtf8()});
  env.append({"TW_TRASH_ROOT", Native(root)});
  env.append({"TW_TRASH_MOUNT", Native(root + QStringLiteral("/mnt"))});
  side.environment = env;
  if (tmpfs) side.tmpfsAt = Native(root + QStringLiteral("/mnt"));
  side.tmpfsBytes = 1 << 20;
  side.asNobody = nobody;
  side.deadlineSeconds = 60;
  return RunSideProcess(side);
}

// The user nobody tries to trash TW_TRASH_FILE: the call must end, refuse, say why
// (TW_TRASH_WHY) and name the file, which stays as it was.
void ActAsNobodyRefused() {
  SandboxHome home(Env("TW_TRASH_HOME"));
  const QString file = Env("TW_TRASH_FILE");
  ASSERT_EQ(::getuid(), kNobodyId);
  const QByteArray before = ReadFile(file);
  QString inTrash;
  const tw::fs::Result result = tw::fs::MoveToTrash(file, &inTrash);
  EXPECT_FALSE(result.ok());
  EXPECT_TRUE(result.message.contains(file)) << result.message.toStdString();
  EXPECT_TRUE(result.message.contains(Env("TW_TRASH_WHY"))) << result.message.toStdString();
  EXPECT_TRUE(inTrash.isEmpty());
  EXPECT_EQ(ReadFile(file), before);
}

class TrashInChild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::getuid() != 0) GTEST_SKIP() << "mounting a tmpfs and becoming nobody need root";
    ASSERT_TRUE(dir_.isValid());
    ::chmod(Native(dir_.path()).constData(), 0755);
    if (!OthersCanReach(dir_.path()))
      GTEST_SKIP() << "a folder above " << dir_.path().toStdString() << " is closed to others";
    MakeFolder(dir_.path() + QStringLiteral("/mnt"), 0755);
  }
  void Run(const QString& scenario, bool tmpfs, bool nobody,
           const QList<std::pair<QByteArray, QByteArray>>& env = {}) {
    const SideResult result = RunScenario(scenario, dir_.path(), tmpfs, nobody, env);
    if (result.outcome == SideOutcome::MountRefused) GTEST_SKIP() << result.detail.toStdString();
    EXPECT_EQ(result.outcome, SideOutcome::Passed) << result.detail.toStdString();
  }
  QTemporaryDir dir_;
};

// A file on a file system other than the home's goes to that file system's own trash, with a
// Path relative to its top folder: $topdir/.Trash-$uid (made 0700), or $topdir/.Trash/$uid when
// an administrator made $topdir/.Trash a sticky folder; a .Trash without the sticky bit, or one
// that is a link, is passed over. The home trash gets nothing: nothing is copied.
TEST_F(TrashInChild, TopDirTrashOfTheFilesOwnDiskRestoresEveryName) {
  Run(QStringLiteral("TopDir"), true, false);
}

void TopDirScenario() {
  SandboxHome home(Outer(QStringLiteral("root-home")));
  const struct {
    const char* setup;
    const char* trash;  // where the files go, below the mount point
  } rows[] = {{"none", ".Trash-0"},
              {"sticky .Trash", ".Trash/0"},
              {".Trash without sticky bit", ".Trash-0"},
              {".Trash a link to a sticky folder", ".Trash-0"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.setup);
    ClearMount();
    const QString setup = QString::fromLatin1(row.setup);
    if (setup == "sticky .Trash") MakeFolder(Mount() + "/.Trash", 01777);
    if (setup == ".Trash without sticky bit") MakeFolder(Mount() + "/.Trash", 0777);
    if (setup == ".Trash a link to a sticky folder") {
      MakeFolder(Mount() + "/shared", 01777);
      ASSERT_EQ(::symlink("shared", Native(Mount() + "/.Trash").constData()), 0);
    }
    for (const NameCase& name : kNames) {
      const QString path = Mount() + QStringLiteral("/sub/dir/") + QString::fromUtf8(name.name);
      WriteFile(path, name.name);
      QString inTrash;
      const tw::fs::Result result = tw::fs::MoveToTrash(path, &inTrash);
      ASSERT_TRUE(result.ok()) << result.message.toStdString();
      EXPECT_EQ(inTrash, Mount() + QLatin1Char('/') + QLatin1String(row.trash) + "/files/" +
                             QString::fromUtf8(name.name));
      const TrashInfo info = ReadTrashInfo(InfoFileOf(inTrash));
      EXPECT_TRUE(info.encodedPath.startsWith("sub/dir/")) << info.encodedPath.toStdString();
      EXPECT_TRUE(info.encodedPath.endsWith(name.encodedEnd)) << info.encodedPath.toStdString();
      ExpectRestorable(path, name.name, inTrash, Mount());
    }
    struct stat trash {};
    ASSERT_EQ(::lstat(Native(Mount() + QLatin1Char('/') + QLatin1String(row.trash)).constData(), &trash), 0);
    EXPECT_EQ(trash.st_mode & 07777, 0700u);
    EXPECT_EQ(Listing(home.Data() + QStringLiteral("/Trash/files")), QStringList());
  }
}

// A full file system (the tmpfs filled up first): the file stays where it was with no record
// left in the trash, or it is in the trash with a whole record. Never moved in behind an empty
// or cut record, which no desktop can restore.
TEST_F(TrashInChild, AFullDiskKeepsTheFileOrTrashesItWhole) {
  Run(QStringLiteral("FullDisk"), true, false);
}

void FullDiskScenario() {
  SandboxHome home(Outer(QStringLiteral("root-home")));
  for (const bool trashMadeBefore : {true, false}) {
    SCOPED_TRACE(trashMadeBefore ? "trash folders made before" : "no trash folders yet");
    ClearMount();
    const QString path = Mount() + QStringLiteral("/photos/a.jpg");
    const QByteArray photo(20000, 'p');
    WriteFile(path, photo);
    if (trashMadeBefore) {
      for (const char* folder : {"/.Trash-0", "/.Trash-0/files", "/.Trash-0/info"})
        MakeFolder(Mount() + QLatin1String(folder), 0700);
    }
    {
      const int filler = ::open(Native(Mount() + QStringLiteral("/filler")).constData(),
                                O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_GE(filler, 0);
      const QByteArray block(4096, 'f');
      // 1 MiB of tmpfs is full long before 1024 blocks.
      for (int i = 0; i < 1024 && ::write(filler, block.constData(), size_t(block.size())) > 0; ++i) {
      }
      ::close(filler);
    }
    struct statvfs fs {};
    ASSERT_EQ(::statvfs(Native(Mount()).constData(), &fs), 0);
    ASSERT_EQ(fs.f_bavail, 0u) << "the tmpfs is not full";

    QString inTrash;
    const tw::fs::Result result = tw::fs::MoveToTrash(path, &inTrash);

    if (result.ok()) {
      ExpectRestorable(path, photo, inTrash, Mount());
    } else {
      EXPECT_TRUE(result.message.contains(path)) << result.message.toStdString();
      EXPECT_EQ(ReadFile(path), photo);
      EXPECT_EQ(Listing(Mount() + QStringLiteral("/.Trash-0/info")), QStringList());
      EXPECT_EQ(Listing(Mount() + QStringLiteral("/.Trash-0/files")), QStringList());
    }
    EXPECT_EQ(Listing(home.Data() + QStringLiteral("/Trash/files")), QStringList());
  }
}

// Top-directory trash folders that could show a trashed picture to another user, or lead it
// elsewhere, are not used: a symbolic link (to a folder elsewhere on the disk), root's open
// .Trash-65534 (0777) used by nobody, nobody's own but open one, a plain file, and a
// .Trash/$uid that is a link. A top folder nobody may not write makes no trash at all; the file
// is then not copied to the home's trash either. The file stays and the message says why.
TEST_F(TrashInChild, UnsafeTopDirTrashFoldersAreNotUsed) {
  Run(QStringLiteral("UnsafeTopDir"), true, false);
}

void UnsafeTopDirScenario() {
  SandboxHome home(Outer(QStringLiteral("root-home")));
  const struct {
    const char* setup;
    bool nobody;        // the call is made as nobody (in a child of this child)
    const char* trash;  // the refused folder, below the mount point
    const char* why;
  } rows[] = {
      {"link", false, ".Trash-0", "symbolic link"},
      {"plain file", false, ".Trash-0", "is not a folder"},
      {"root's 0777", true, ".Trash-65534", "belongs to another user"},
      {"nobody's 0777", true, ".Trash-65534", "is open to other users"},
      {"nobody's 0755", true, ".Trash-65534", "is open to other users"},
      {"sticky .Trash, link $uid", false, ".Trash/0", "symbolic link"},
      {"top folder closed to nobody", true, ".Trash-65534", "cannot be made"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.setup);
    ClearMount();
    const QString setup = QString::fromLatin1(row.setup);
    const QString trash = Mount() + QLatin1Char('/') + QLatin1String(row.trash);
    const QString elsewhere = Mount() + QStringLiteral("/elsewhere");
    MakeFolder(elsewhere, 0700, row.nobody ? kNobodyId : 0);
    if (setup == "link") {
      ASSERT_EQ(::symlink("elsewhere", Native(trash).constData()), 0);
    }
    if (setup == "plain file") WriteFile(trash, "not a folder");
    if (setup == "root's 0777") MakeFolder(trash, 0777);
    if (setup == "nobody's 0777") MakeFolder(trash, 0777, kNobodyId);
    if (setup == "nobody's 0755") MakeFolder(trash, 0755, kNobodyId);
    if (setup == "sticky .Trash, link $uid") {
      MakeFolder(Mount() + QStringLiteral("/.Trash"), 01777);
      ASSERT_EQ(::symlink("../elsewhere", Native(trash).constData()), 0);
    }
    const QString path = Mount() + QStringLiteral("/photos/a.jpg");
    WriteFile(path, "photo");
    if (row.nobody) {
      GiveToNobody(Mount() + QStringLiteral("/photos"));
      GiveToNobody(path);
      const QString nobodyHome = Outer(QStringLiteral("nobody-home-") + QString::number(&row - rows));
      auto env = NobodyHome(nobodyHome);
      env.append({QByteArray("TW_TRASH_FILE"), Native(path)});
      env.append({"TW_TRASH_WHY", QByteArray(row.why)});
      const SideResult acted =
          RunScenario(QStringLiteral("ActAsNobodyRefused"), Env("TW_TRASH_ROOT"), false, true, env);
      EXPECT_EQ(acted.outcome, SideOutcome::Passed) << acted.detail.toStdString();
      EXPECT_EQ(Listing(nobodyHome + QStringLiteral("/data/Trash/files")), QStringList())
          << "copied to the home trash";
    } else {
      const tw::fs::Result result = tw::fs::MoveToTrash(path);
      EXPECT_FALSE(result.ok());
      EXPECT_TRUE(result.message.contains(QLatin1String(row.why))) << result.message.toStdString();
      EXPECT_TRUE(result.message.contains(trash)) << result.message.toStdString();
    }
    EXPECT_EQ(ReadFile(path), "photo");
    EXPECT_EQ(Listing(elsewhere), QStringList());
    if (QFileInfo(trash).isDir() && !QFileInfo(trash).isSymLink()) {
      EXPECT_EQ(Listing(trash), QStringList());
    }
    EXPECT_EQ(Listing(home.Data() + QStringLiteral("/Trash/files")), QStringList());
  }
}

// A home trash whose info folder the user cannot write (root's, 0755, as a run under sudo
// leaves it): the call made as nobody ends (a hang is killed at the child's deadline and fails
// here), refuses, and the file stays where it was.
TEST_F(TrashInChild, AnUnwritableInfoFolderEndsTheCallAndKeepsTheFile) {
  auto env = NobodyHome(dir_.path() + QStringLiteral("/nobody"));
  const QString data = dir_.path() + QStringLiteral("/nobody/data");
  MakeFolder(data + QStringLiteral("/Trash"), 0700, kNobodyId);
  MakeFolder(data + QStringLiteral("/Trash/files"), 0700, kNobodyId);
  MakeFolder(data + QStringLiteral("/Trash/info"), 0755);  // root's
  const QString path = dir_.path() + QStringLiteral("/photos/a.jpg");
  WriteFile(path, "photo");
  GiveToNobody(dir_.path() + QStringLiteral("/photos"));
  GiveToNobody(path);
  env.append({QByteArray("TW_TRASH_FILE"), Native(path)});
  env.append({"TW_TRASH_WHY", QByteArray("Trash/info")});

  Run(QStringLiteral("ActAsNobodyRefused"), false, true, env);

  EXPECT_EQ(ReadFile(path), "photo");
  EXPECT_EQ(Listing(data + QStringLiteral("/Trash/info")), QStringList());
  EXPECT_EQ(Listing(data + QStringLiteral("/Trash/files")), QStringList());
}

std::map<QString, Scenario>& Scenarios() {
  static std::map<QString, Scenario> scenarios = {
      {QStringLiteral("TopDir"), TopDirScenario},
      {QStringLiteral("FullDisk"), FullDiskScenario},
      {QStringLiteral("UnsafeTopDir"), UnsafeTopDirScenario},
      {QStringLiteral("ActAsNobodyRefused"), ActAsNobodyRefused},
  };
  return scenarios;
}

// The child side of the tests above; runs only when started by them.
TEST(TrashSide, DISABLED_Run) {
  const auto scenario = Scenarios().find(Env("TW_TRASH_SIDE"));
  ASSERT_NE(scenario, Scenarios().end()) << "no scenario " << Env("TW_TRASH_SIDE").toStdString();
  SCOPED_TRACE(QStringLiteral("%1 as uid %2").arg(scenario->first).arg(::getuid()).toStdString());
  scenario->second();
  if (!HasFailure()) SideProcessPassed();
}

}  // namespace
