// The real program's start-up in a private X server: with a window manager, the main window
// comes back where it was left, restart after restart; and with one value of its settings store
// written with another type, the program says so once and starts whole (it browses its source
// and imports into its stored destination with its stored subject).
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/settings/registry.h"
#include "app/settings/registry_upgrade.h"
#include "app/startup/global_objects.h"
#include "common/image_fixtures.h"
#include "common/scripted_prompter.h"
#include "common/x_session.h"
#include "platform/registry_store.h"
#include "thumbs/core/shell_rename_formats.h"

namespace {

// The files under Root, hidden ones (a copy's temporaries) included.
int CountFiles(const QString& Root) {
  int count = 0;
  QDirIterator it(Root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    ++count;
  }
  return count;
}

class StartupE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.Available()) GTEST_SKIP() << x_.WhyNot().toStdString();
    root_ = dir_.path();
    for (const char* d : {"/home", "/cache", "/config", "/data", "/runtime", "/card/DCIM/100TEST",
                          "/photos"})
      ASSERT_TRUE(QDir().mkpath(root_ + QString::fromLatin1(d)));
    QFile::setPermissions(root_ + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  void TearDown() override {
    for (QProcess* p : {&app_, &wm_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(3000)) p->kill();
      p->waitForFinished(1000);
    }
  }

  QString Card() const { return root_ + "/card/DCIM/100TEST"; }
  QString Photos() const { return root_ + "/photos"; }
  QString Store() const { return root_ + "/config/tarnwick/registry.sqlite"; }

  QProcessEnvironment Environment() const {
    QProcessEnvironment env = x_.Environment(QProcessEnvironment::systemEnvironment());
    env.insert("HOME", root_ + "/home");
    env.insert("XDG_CACHE_HOME", root_ + "/cache");
    env.insert("XDG_CONFIG_HOME", root_ + "/config");
    env.insert("XDG_DATA_HOME", root_ + "/data");
    env.insert("XDG_RUNTIME_DIR", root_ + "/runtime");
    return env;
  }

  // xdotool on the test's display; its output, and in *Ok whether it succeeded.
  QString Xdotool(const QStringList& Arguments, bool* Ok = nullptr) const {
    QProcess p;
    p.setProcessEnvironment(x_.Environment(QProcessEnvironment::systemEnvironment()));
    p.start(QStringLiteral("xdotool"), Arguments);
    const bool finished = p.waitForFinished(5000);
    if (!finished) p.kill();
    if (Ok) *Ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
  }

  // The shown windows titled as the program (the main window and its message boxes).
  QStringList ProgramWindows() const {
    const QString ids = Xdotool({"search", "--onlyvisible", "--name", "^Tarnwick$"});
    return ids.isEmpty() ? QStringList() : ids.split(u'\n');
  }

  // Where the window's client area is on the screen, and its size.
  QRect WindowGeometry(const QString& Id) const {
    const QString text = Xdotool({"getwindowgeometry", Id});
    const QRegularExpressionMatch position =
        QRegularExpression(R"(Position:\s*(-?\d+),(-?\d+))").match(text);
    const QRegularExpressionMatch size = QRegularExpression(R"(Geometry:\s*(\d+)x(\d+))").match(text);
    if (!position.hasMatch() || !size.hasMatch()) return {};
    return QRect(position.captured(1).toInt(), position.captured(2).toInt(),
                 size.captured(1).toInt(), size.captured(2).toInt());
  }

  // Openbox on the display, ready once it answers for its desktops. False when it is missing
  // or did not come up.
  bool StartWindowManager(QString* WhyNot) {
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
      *WhyNot = QStringLiteral("openbox is not installed (scripts/install-deps.sh installs it)");
      return false;
    }
    wm_.setProcessEnvironment(Environment());
    wm_.setProcessChannelMode(QProcess::MergedChannels);
    wm_.start(QStringLiteral("openbox"), {});
    if (!wm_.waitForStarted(5000)) {
      *WhyNot = QStringLiteral("openbox did not start");
      return false;
    }
    const bool ready = QTest::qWaitFor(
        [&] {
          bool ok = false;
          Xdotool({"get_num_desktops"}, &ok);
          return ok;
        },
        10000);
    if (!ready) *WhyNot = QStringLiteral("openbox did not take the display");
    return ready;
  }

  void StartProgram(const QStringList& Arguments = {}) {
    app_.setProcessEnvironment(Environment());
    app_.setProcessChannelMode(QProcess::MergedChannels);
    app_.start(QStringLiteral(TW_TARNWICK_PATH), Arguments);
    ASSERT_TRUE(app_.waitForStarted());
  }

  void QuitProgram(const QString& Main) {
    ASSERT_TRUE(x_.Keys(Main, "ctrl+q"));
    ASSERT_TRUE(app_.waitForFinished(15000)) << "the program did not end";
    EXPECT_EQ(app_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app_.exitCode(), 0) << app_.readAll().toStdString();
  }

  XSession x_;
  QTemporaryDir dir_;
  QString root_;
  QProcess app_, wm_;
};

TEST_F(StartupE2E, UnderAWindowManagerTheWindowKeepsItsPlaceAcrossRestarts) {
  QString whyNot;
  if (!StartWindowManager(&whyNot)) GTEST_SKIP() << whyNot.toStdString();
  QList<QRect> shown;
  QList<QPoint> saved;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run + 1);
    StartProgram();
    const QString main = x_.WaitForWindow("^Tarnwick$");
    ASSERT_FALSE(main.isEmpty()) << app_.readAll().toStdString();
    QTest::qWait(1200);  // the start-up timer has run and the window manager has framed it
    if (run == 0) {
      // The user moves the window: the program learns its place from the window manager.
      Xdotool({"windowmove", "--sync", main, "60", "70"});
      QTest::qWait(500);
    }
    shown << WindowGeometry(main);
    ASSERT_FALSE(shown.last().isNull());
    QuitProgram(main);
    tw::RegistryStore store(Store());
    TW_Registry registry(store);
    saved << QPoint(registry.RegReadInteger("TTW_FormLayout", "MainFormLayout_L", -1),
                    registry.RegReadInteger("TTW_FormLayout", "MainFormLayout_T", -1));
  }
  // The second and third runs put the window where the user left it in the first, and each
  // saves the same place again. (xdotool counts a framed window's place from its frame's
  // corner twice, so its numbers are compared only with each other.)
  EXPECT_EQ(shown[1], shown[0]);
  EXPECT_EQ(shown[2], shown[0]);
  EXPECT_EQ(saved[1], saved[0]);
  EXPECT_EQ(saved[2], saved[0]);
}

TEST_F(StartupE2E, AValueStoredWithAnotherTypeIsToldOnceAndTheProgramStartsWhole) {
  for (int i = 0; i < 3; ++i)
    fixtures::WriteJpeg(QStringLiteral("%1/IMG_%2.JPG").arg(Card()).arg(i + 1, 4, 10, QLatin1Char('0')),
                        fixtures::Sized(320, 240));
  {
    ScriptedPrompter prompter;
    TTW_GlobalObjects globals("/usr/bin/tarnwick", root_ + "/cache", Store(), prompter);
    ASSERT_TRUE(UpgradeRegistry(globals.Registry).ok());
    globals.Engine.Params.SetFolderFormat(FactoryFolderRenameFormat());
    globals.Engine.Params.SetFileFormat(FactoryFileRenameFormat());
    globals.Observer.SetDestPath(Photos());
    globals.Observer.SetFolderSubject("Coast");
    globals.Observer.SetImportMode(0);
    globals.Observer.SaveToRegistry();
    // The import mode, stored as text: unreadable, so the program keeps its own (copy).
    globals.Registry.RegWriteString("TTW_Observer", "ImportMode", "a");
  }

  StartProgram({root_ + "/card"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return ProgramWindows().size() == 2; }, 15000))
      << "no message beside the window\n" << app_.readAll().toStdString();
  QStringList windows = ProgramWindows();
  // The message box is the smaller of the two.
  const bool firstIsBox = WindowGeometry(windows[0]).width() < WindowGeometry(windows[1]).width();
  const QString box = firstIsBox ? windows[0] : windows[1];
  const QString main = firstIsBox ? windows[1] : windows[0];
  QTest::qWait(500);
  ASSERT_TRUE(x_.Keys(box, "Return"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ProgramWindows().size() == 1; }, 5000));
  QTest::qWait(2000);  // told once: no second message comes, and the thumbnails load
  EXPECT_EQ(ProgramWindows(), QStringList{main});

  // The source was browsed: the import has pictures to copy into the stored destination.
  ASSERT_TRUE(x_.Keys(main, "ctrl+Return"));
  const QString confirm = x_.WaitForWindow("^Confirm$");
  ASSERT_FALSE(confirm.isEmpty()) << "no confirmation: the start-up did not browse the card";
  QTest::qWait(700);
  ASSERT_TRUE(x_.Keys(confirm, "Return"));
  // Three pictures in place and no temporary left: the copy has ended and the window takes
  // keys again.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return CountFiles(Photos()) == 3 &&
               !QDirIterator(Photos(), {".tarnwick-*"}, QDir::Files | QDir::Hidden,
                             QDirIterator::Subdirectories)
                    .hasNext();
      },
      30000))
      << "the import did not finish";
  QTest::qWait(700);
  EXPECT_EQ(CountFiles(Card()), 3) << "a copy keeps the pictures on the card";
  QDirIterator it(Photos(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) EXPECT_TRUE(it.next().contains("/Coast/")) << "the stored subject";
  QuitProgram(main);

  // The save at exit wrote the mode with its own type.
  tw::RegistryStore store(Store());
  TW_Registry registry(store);
  EXPECT_EQ(registry.RegReadInteger("TTW_Observer", "ImportMode", -1), 1);
}

}  // namespace
