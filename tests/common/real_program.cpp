/*
 * Prepares a throw-away root with the user's folders, seeds or reads settings through the
 * program's own global objects, and starts the program, a second copy or openbox with HOME and
 * XDG_* pointed into the root. Each start takes the same environment, so every process sees one
 * root. Quitting types Ctrl+Q until the process ends, and its result is checked with gtest. The
 * thumbnail cache is read directly from its SQLite file to tell when loading is done. The
 * destructor ends any process still running, so a failed test leaves none behind.
 */
#include "common/real_program.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include "app/settings/registry_upgrade.h"
#include "common/image_fixtures.h"
#include "platform/sqlite_db.h"
#include "platform/thumb_cache_db.h"

RealProgram::RealProgram(const XSession& X, const QString& Program)
    : x_(X), program_(Program), root_(dir_.path()) {
  // Chained with &&, the first failing step leaves valid_ false and skips the steps after it.
  valid_ = dir_.isValid();
  for (const char* folder : {"/home", "/cache", "/config", "/data", "/runtime"})
    valid_ = valid_ && QDir().mkpath(Path(QString::fromLatin1(folder)));
  // Qt refuses a runtime folder that others can enter.
  valid_ = valid_ && QFile::setPermissions(Runtime(), QFile::ReadOwner | QFile::WriteOwner |
                                                          QFile::ExeOwner);
}

RealProgram::~RealProgram() {
  // Each running process is asked to end, given 3 s, then killed; the last wait reaps it.
  for (QProcess* p : {&app_, &second_, &windowManager_}) {
    if (p->state() == QProcess::NotRunning) continue;
    p->terminate();
    if (!p->waitForFinished(3000)) p->kill();
    p->waitForFinished(1000);
  }
}

bool RealProgram::MakeFolders(const QStringList& BelowRoot) const {
  for (const QString& folder : BelowRoot)
    if (!QDir().mkpath(Path(folder))) return false;
  return true;
}

bool RealProgram::MakePictures(const QString& BelowRoot, int Count) const {
  if (!MakeFolders({BelowRoot})) return false;
  for (int i = 0; i < Count; ++i) {
    // With BelowRoot "/pics" and i 2 this is root/pics/p2.jpg.
    const QString path = QStringLiteral("%1/p%2.jpg").arg(Path(BelowRoot)).arg(i);
    fixtures::WriteJpeg(path, fixtures::Sized(160, 120));
    // The file's presence is what counts as success, not a result from the writer.
    if (!QFileInfo(path).isFile()) return false;
  }
  return true;
}

QProcessEnvironment RealProgram::Environment() const {
  // Starts from the X session's view of the system environment; the five inserts below then
  // override whatever folders it held.
  QProcessEnvironment env = x_.Environment(QProcessEnvironment::systemEnvironment());
  env.insert(QStringLiteral("HOME"), Home());
  env.insert(QStringLiteral("XDG_CACHE_HOME"), Cache());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("/config")));
  env.insert(QStringLiteral("XDG_DATA_HOME"), Path(QStringLiteral("/data")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime());
  return env;
}

bool RealProgram::Seed(const std::function<void(TTW_GlobalObjects&)>& Change) const {
  // Its queue is empty, so any question raised while the settings open is answered Cancel.
  ScriptedPrompter prompter;
  TTW_GlobalObjects globals(QStringLiteral("/usr/bin/tarnwick"), Cache(), Store(), prompter);
  // Upgrading comes before Change, so the edits are made on the layout the program itself reads.
  if (!UpgradeRegistry(globals.Registry).ok()) return false;
  Change(globals);
  globals.Observer.SaveToRegistry();
  return true;
}

bool RealProgram::Start(const QStringList& Arguments, const QString& WorkingFolder) {
  return Start(app_, Arguments, WorkingFolder);
}

bool RealProgram::Start(QProcess& Program, const QStringList& Arguments,
                        const QString& WorkingFolder) const {
  // Set on every start, so a second start shares the first one's root.
  Program.setProcessEnvironment(Environment());
  if (!WorkingFolder.isEmpty()) Program.setWorkingDirectory(WorkingFolder);
  Program.setProcessChannelMode(QProcess::MergedChannels);
  Program.start(program_, Arguments);
  return Program.waitForStarted();
}

void RealProgram::Quit(const QString& MainWindow) { Quit(app_, MainWindow); }

void RealProgram::Quit(QProcess& Program, const QString& MainWindow) const {
  // Ctrl+Q again while the window is still up: keys that arrive while a file job ends, or while
  // a question is on screen, are dropped by the program, not kept.
  QElapsedTimer clock;
  clock.start();
  bool asked = false;
  // Types Ctrl+Q whenever the window is up, for at most 60 s; after one key press has gone through
  // it waits 5 s, otherwise it polls every 200 ms.
  while (Program.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
    // Once a press has gone through, asked stays true even if later presses fail.
    if (x_.IsShown(MainWindow)) asked = x_.Keys(MainWindow, QStringLiteral("ctrl+q")) || asked;
    Program.waitForFinished(asked ? 5000 : 200);
  }
  // A failed ASSERT returns from this void function at once, so the checks below are skipped.
  ASSERT_TRUE(asked) << "Ctrl+Q could not be typed into the window";
  ASSERT_TRUE(Program.state() == QProcess::NotRunning || Program.waitForFinished(1000))
      << "the program did not end";
  EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
  // On a nonzero code, the merged output is shown with the failure.
  EXPECT_EQ(Program.exitCode(), 0) << Program.readAll().toStdString();
}

int RealProgram::CachedThumbnails(const QString& Folder) const {
  // The name serves both as the cache folder under tarnwick/ and as the table name.
  const QString table = QStringLiteral("LGthumbs2");
  const QString file = tw::CacheFilePath(Cache() + QStringLiteral("/tarnwick/") + table, table);
  if (!QFileInfo::exists(file)) return 0;
  try {
    // Read only, beside the program's own connections (the cache is write-ahead logged).
    tw::SqliteDb db = tw::SqliteDb::Open(file, tw::SqliteDb::OpenMode::ReadOnly);
    if (!db.TableExists(table)) return 0;
    tw::SqliteStatement rows =
        db.Prepare(QStringLiteral("SELECT Path FROM %1").arg(tw::SqliteDb::QuoteIdentifier(table)));
    // The Path column is compared exactly, so "/a/b" becomes "/a/b/"; an empty Folder counts every
    // row.
    const QString folder = Folder.endsWith(u'/') || Folder.isEmpty() ? Folder : Folder + u'/';
    int count = 0;
    while (rows.Step())
      if (folder.isEmpty() || rows.Text(0) == folder) ++count;
    return count;
  } catch (const std::exception&) {
    return -1;
  }
}

bool RealProgram::ForgetThumbnails() const {
  // QDir::removeRecursively also returns true when the folder is already gone.
  return QDir(Cache() + QStringLiteral("/tarnwick/LGthumbs2")).removeRecursively();
}

bool RealProgram::WaitForThumbnails(int Count, const QString& Folder, int Milliseconds) const {
  return QTest::qWaitFor([&] { return CachedThumbnails(Folder) >= Count; }, Milliseconds);
}

bool RealProgram::StartWindowManager(QString* WhyNot) {
  if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
    *WhyNot = QStringLiteral("openbox is not installed (scripts/install-deps.sh installs it)");
    return false;
  }
  windowManager_.setProcessEnvironment(Environment());
  windowManager_.setProcessChannelMode(QProcess::MergedChannels);
  windowManager_.start(QStringLiteral("openbox"), {});
  if (!windowManager_.waitForStarted(5000)) {
    *WhyNot = QStringLiteral("openbox did not start");
    return false;
  }
  // Ready once it answers for its desktops.
  const bool ready = QTest::qWaitFor(
      [&] {
        bool ok = false;
        x_.XDoToolOutput({QStringLiteral("get_num_desktops")}, &ok, 5000);
        return ok;
      },
      10000);
  if (!ready) *WhyNot = QStringLiteral("openbox did not take the display");
  return ready;
}

QString RealProgram::OutputFile(const QString& File) {
  // TW_TEST_OUTPUT wins when set; the folder is created if missing.
  const QString folder =
      qEnvironmentVariable("TW_TEST_OUTPUT", QCoreApplication::applicationDirPath());
  QDir().mkpath(folder);
  return folder + u'/' + File;
}
