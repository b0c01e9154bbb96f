// The real program's own windows under a window manager (openbox in a private X server): the
// import options window and the import preview window, moved by the user, come back where they
// were left, restart after restart, and every window (the main window and the picture preview
// too) stores its place as its client area, the way the main window gives its own back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/settings/registry.h"
#include "app/settings/registry_upgrade.h"
#include "app/startup/global_objects.h"
#include "common/scripted_prompter.h"
#include "common/x_session.h"
#include "platform/registry_store.h"

namespace {

// A window of the program: its title and the prefix of its layout in the settings store.
struct ProgramWindow {
  const char* Title;
  const char* Layout;
};
constexpr ProgramWindow kMain{"^Tarnwick$", "MainFormLayout_"};
constexpr ProgramWindow kOptions{"^Import Options$", "OptionsDlgLayout_"};
constexpr ProgramWindow kPreview{"^Import Preview$", "ImportPreviewLayout_"};
constexpr ProgramWindow kPicture{"^Picture Preview$", "PicturePreviewLayout_"};

class WindowPlacesE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.Available()) GTEST_SKIP() << x_.WhyNot().toStdString();
    root_ = dir_.path();
    for (const char* d : {"/home", "/cache", "/config", "/data", "/runtime"})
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

  // The window's place and size as xdotool reports them. (xdotool counts a framed window's
  // place from its frame's corner twice, so its numbers are compared only with each other.)
  QRect Reported(const QString& Id) const {
    const QString text = Xdotool({"getwindowgeometry", Id});
    const QRegularExpressionMatch position =
        QRegularExpression(R"(Position:\s*(-?\d+),(-?\d+))").match(text);
    const QRegularExpressionMatch size = QRegularExpression(R"(Geometry:\s*(\d+)x(\d+))").match(text);
    if (!position.hasMatch() || !size.hasMatch()) return {};
    return QRect(position.captured(1).toInt(), position.captured(2).toInt(),
                 size.captured(1).toInt(), size.captured(2).toInt());
  }

  // The bounds the program stored for a window.
  QRect Stored(const ProgramWindow& Window) const {
    tw::RegistryStore store(Store());
    TW_Registry registry(store);
    const QString prefix = QString::fromLatin1(Window.Layout);
    auto read = [&](const char* Field) {
      return registry.RegReadInteger("TTW_FormLayout", prefix + QLatin1String(Field), -1);
    };
    return QRect(read("L"), read("T"), read("W"), read("H"));
  }

  bool StartWindowManager(QString* WhyNot) {
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
      *WhyNot = QStringLiteral("openbox is not installed (scripts/install-deps.sh installs it)");
      return false;
    }
    wm_.setProcessEnvironment(Environment());
    wm_.setProcessChannelMode(QProcess::MergedChannels);
    wm_.start(QStringLiteral("openbox"), {});
    const bool ready = wm_.waitForStarted(5000) && QTest::qWaitFor(
                                                       [&] {
                                                         bool ok = false;
                                                         Xdotool({"get_num_desktops"}, &ok);
                                                         return ok;
                                                       },
                                                       10000);
    if (!ready) *WhyNot = QStringLiteral("openbox did not take the display");
    return ready;
  }

  // Both side frames in their own windows, both shown at start.
  void PrepareSettings() {
    ScriptedPrompter prompter;
    TTW_GlobalObjects globals("/usr/bin/tarnwick", root_ + "/cache", Store(), prompter);
    ASSERT_TRUE(UpgradeRegistry(globals.Registry).ok());
    globals.Observer.ShowImportOptionsFrame = true;
    globals.Observer.ShowPreviewFrame = true;
    globals.Observer.OptionsFrameContainer = 1;
    globals.Observer.PreviewFrameContainer = 1;
    globals.Observer.SaveToRegistry();
  }

  QString WaitFor(const ProgramWindow& Window) {
    return x_.WaitForWindow(QString::fromLatin1(Window.Title));
  }

  XSession x_;
  QTemporaryDir dir_;
  QString root_;
  QProcess app_, wm_;
};

TEST_F(WindowPlacesE2E, MovedWindowsComeBackWhereTheyWereLeftAndAllStoreTheirClientArea) {
  QString whyNot;
  if (!StartWindowManager(&whyNot)) GTEST_SKIP() << whyNot.toStdString();
  PrepareSettings();
  const ProgramWindow windows[] = {kMain, kOptions, kPreview, kPicture};
  // Per run and window: where xdotool saw it, and what the program stored at its end.
  QList<QList<QRect>> shown, stored;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run + 1);
    app_.setProcessEnvironment(Environment());
    app_.setProcessChannelMode(QProcess::MergedChannels);
    app_.start(QStringLiteral(TW_TARNWICK_PATH), {});
    ASSERT_TRUE(app_.waitForStarted());
    QStringList ids;
    for (const ProgramWindow& w : {kMain, kOptions, kPreview}) {
      ids << WaitFor(w);
      ASSERT_FALSE(ids.last().isEmpty()) << w.Title << "\n" << app_.readAll().toStdString();
    }
    QTest::qWait(1000);  // the window manager has framed them
    bool ok = false;
    if (run == 0) {
      // The user puts the two frames' windows to the right, clear of the grid.
      Xdotool({"windowmove", "--sync", ids[1], "860", "90"}, &ok);
      ASSERT_TRUE(ok);
      Xdotool({"windowmove", "--sync", ids[2], "870", "400"}, &ok);
      ASSERT_TRUE(ok);
    }
    // A double click on the grid (the lower left of the main window) opens the picture preview.
    const QSize mainSize = Reported(ids[0]).size();
    Xdotool({"mousemove", "--window", ids[0], QString::number(mainSize.width() / 4),
             QString::number(mainSize.height() * 2 / 3)}, &ok);
    ASSERT_TRUE(ok);
    Xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    ids << WaitFor(kPicture);
    ASSERT_FALSE(ids.last().isEmpty()) << "the double click opened no picture preview";
    QTest::qWait(700);
    if (run == 0) {
      Xdotool({"windowmove", "--sync", ids[3], "50", "60"}, &ok);
      ASSERT_TRUE(ok);
      QTest::qWait(500);
    }
    QList<QRect> places;
    for (const QString& id : ids) places << Reported(id);
    shown << places;

    ASSERT_TRUE(x_.Keys(ids[0], "ctrl+q"));
    ASSERT_TRUE(app_.waitForFinished(15000)) << "the program did not end";
    EXPECT_EQ(app_.exitCode(), 0) << app_.readAll().toStdString();
    QList<QRect> saved;
    for (const ProgramWindow& w : windows) saved << Stored(w);
    stored << saved;
  }

  // Each window stores its client area: what it stored lies where xdotool saw it by the same
  // amount for every window, the main window's (which gives its client area back), and has the
  // size xdotool saw. A window that stored its frame's corner or size stands out.
  for (int run = 0; run < 3; ++run) {
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << "run " << run + 1 << ", " << windows[i].Title);
      EXPECT_EQ(shown[run][i].topLeft() - stored[run][i].topLeft(),
                shown[run][0].topLeft() - stored[run][0].topLeft());
      EXPECT_EQ(stored[run][i].size(), shown[run][i].size());
    }
  }
  // The windows that give their place back (all but the picture preview, which opens at the
  // screen's centre each time) come back where the first run left them, and store that place
  // again.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(windows[i].Title);
    for (int run = 1; run < 3; ++run) {
      EXPECT_EQ(shown[run][i], shown[0][i]) << "run " << run + 1;
      EXPECT_EQ(stored[run][i], stored[0][i]) << "run " << run + 1;
    }
  }
}

}  // namespace
