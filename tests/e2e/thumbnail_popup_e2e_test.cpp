// The real program in a private X server: the thumbnail popup, opened by a right click on the
// grid, offers the caption lines in its "Captions" submenu, and choosing one there is the same
// setting the View menu and the caption chooser show (it is stored when the program ends). A
// screenshot of the open submenu is left in the test's output folder (TW_TEST_OUTPUT, or the
// working folder).
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/settings/observer.h"
#include "app/settings/registry_upgrade.h"
#include "app/startup/global_objects.h"
#include "common/image_fixtures.h"
#include "common/scripted_prompter.h"
#include "common/x_session.h"

namespace {

class ThumbnailPopupE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.Available()) GTEST_SKIP() << x_.WhyNot().toStdString();
    root_ = dir_.path();
    for (const char* d : {"/home", "/cache", "/config", "/data", "/pictures"})
      ASSERT_TRUE(QDir().mkpath(root_ + QString::fromLatin1(d)));
    ASSERT_TRUE(QDir().mkpath(root_ + "/runtime"));
    QFile::setPermissions(root_ + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    out_ = qEnvironmentVariable("TW_TEST_OUTPUT", QDir::currentPath());
    QDir().mkpath(out_);
    for (int i = 0; i < 3; ++i)
      fixtures::WriteJpeg(QStringLiteral("%1/pictures/p%2.jpg").arg(root_).arg(i),
                          fixtures::Sized(320, 240));
  }
  void TearDown() override {
    if (app_.state() != QProcess::NotRunning) {
      app_.kill();
      app_.waitForFinished(3000);
    }
  }

  QProcessEnvironment Environment() const {
    QProcessEnvironment env = x_.Environment(QProcessEnvironment::systemEnvironment());
    env.insert("HOME", root_ + "/home");
    env.insert("XDG_CACHE_HOME", root_ + "/cache");
    env.insert("XDG_CONFIG_HOME", root_ + "/config");
    env.insert("XDG_DATA_HOME", root_ + "/data");
    env.insert("XDG_RUNTIME_DIR", root_ + "/runtime");
    return env;
  }

  // xdotool in the private server; the keys go to whatever has the keyboard (an open menu).
  bool XDoTool(const QStringList& Arguments) const {
    QProcess tool;
    tool.setProcessEnvironment(Environment());
    tool.start(QStringLiteral("xdotool"), Arguments);
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
  }

  // The caption lines the program stored.
  TLG_Thumb_CaptionsSettings StoredCaptions() const {
    ScriptedPrompter prompter;
    TTW_GlobalObjects globals("/usr/bin/tarnwick", root_ + "/cache",
                              root_ + "/config/tarnwick/registry.sqlite", prompter);
    globals.Observer.LoadFromRegistry();
    return globals.Observer.Captions;
  }

  XSession x_;
  QTemporaryDir dir_;
  QString root_, out_;
  QProcess app_;
};

TEST_F(ThumbnailPopupE2E, TheCaptionsSubmenuOfThePopupSetsTheCaptionLines) {
  app_.setProcessEnvironment(Environment());
  app_.setProcessChannelMode(QProcess::MergedChannels);
  app_.start(QStringLiteral(TW_TARNWICK_PATH), {root_ + "/pictures/"});
  ASSERT_TRUE(app_.waitForStarted());
  const QString main = x_.WaitForWindow("^Tarnwick");
  ASSERT_FALSE(main.isEmpty()) << app_.readAll().toStdString();
  QTest::qWait(2500);  // the three thumbnails load

  // A right click below the thumbnails, in the grid (right of the docked settings, above the
  // docked preview).
  ASSERT_TRUE(XDoTool({"mousemove", "--window", main, "800", "300", "click", "3"}));
  QTest::qWait(700);
  // With thumbnails and none selected, "Captions" is the ninth item the keys can reach:
  // Refresh, Browse Source, Browse Source Recursively, Clear Thumbs, Print Thumbs.., Select,
  // Check, Set Rotation, Captions. Right opens it on "Name"; two more down is "Exif Date".
  QStringList keys{"key", "--delay", "80"};
  for (int i = 0; i < 9; ++i) keys << "Down";
  keys << "Right" << "Down" << "Down";
  ASSERT_TRUE(XDoTool(keys));
  QTest::qWait(500);
  x_.Screenshot(out_ + "/thumbnail_popup_e2e_captions.png");
  ASSERT_TRUE(XDoTool({"key", "Return"}));
  QTest::qWait(500);
  ASSERT_TRUE(XDoTool({"key", "Escape", "Escape", "Escape"}));  // whatever is still open
  QTest::qWait(300);

  ASSERT_TRUE(x_.Keys(main, "ctrl+q"));
  ASSERT_TRUE(app_.waitForFinished(15000)) << "the program did not end";
  EXPECT_EQ(app_.exitCode(), 0);
  const TLG_Thumb_CaptionsSettings stored = StoredCaptions();
  EXPECT_TRUE(stored.contains(cap_ShowEXIFDateTime)) << "\"Exif Date\" was not chosen";
  EXPECT_TRUE(stored.contains(cap_ShowFileName)) << "the name line stays";
}

}  // namespace
