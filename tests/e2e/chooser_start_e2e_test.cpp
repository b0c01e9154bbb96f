// The real program in a private X server, started from a working folder of its own (as
// scripts/run.sh starts it from the source checkout), with a destination setting that no longer
// exists: the destination chooser (Ctrl+D) must open in the user's Pictures folder, not in the
// working folder. Return in the chooser takes the folder it shows, which the program then
// stores as the destination.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/settings/registry_upgrade.h"
#include "app/startup/global_objects.h"
#include "common/scripted_prompter.h"
#include "common/x_session.h"

namespace {

TEST(ChooserStartE2E, TheDestinationChooserOpensInPicturesNotInTheWorkingFolder) {
  XSession x;
  if (!x.Available()) GTEST_SKIP() << x.WhyNot().toStdString();
  QTemporaryDir dir;
  const QString root = dir.path();
  for (const char* d : {"/home/Pictures", "/cache", "/config", "/data", "/runtime", "/work", "/source"})
    ASSERT_TRUE(QDir().mkpath(root + QString::fromLatin1(d)));
  QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString registry = root + "/config/tarnwick/registry.sqlite";
  {
    ScriptedPrompter prompter;
    TTW_GlobalObjects globals("/usr/bin/tarnwick", root + "/cache", registry, prompter);
    ASSERT_TRUE(UpgradeRegistry(globals.Registry).ok());
    globals.Observer.SetDestPath(root + "/card-that-was-removed/Import");
    globals.Observer.SaveToRegistry();
  }

  QProcessEnvironment env = x.Environment(QProcessEnvironment::systemEnvironment());
  env.insert("HOME", root + "/home");
  env.insert("XDG_CACHE_HOME", root + "/cache");
  env.insert("XDG_CONFIG_HOME", root + "/config");
  env.insert("XDG_DATA_HOME", root + "/data");
  env.insert("XDG_RUNTIME_DIR", root + "/runtime");
  QProcess app;
  app.setProcessEnvironment(env);
  app.setWorkingDirectory(root + "/work");
  app.setProcessChannelMode(QProcess::MergedChannels);
  app.start(QStringLiteral(TW_TARNWICK_PATH), {root + "/source"});
  ASSERT_TRUE(app.waitForStarted());
  const QString main = x.WaitForWindow("^Tarnwick");
  ASSERT_FALSE(main.isEmpty()) << app.readAll().toStdString();
  QTest::qWait(1000);

  ASSERT_TRUE(x.Keys(main, "ctrl+d"));
  const QString chooser = x.WaitForWindow("^Choose Destination Folder$");
  ASSERT_FALSE(chooser.isEmpty()) << "no destination chooser";
  QTest::qWait(700);  // the dialog takes the keyboard once it is up
  ASSERT_TRUE(x.Keys(chooser, "Return"));
  // Gone once it took the folder it shows (a chooser opened on a folder that does not exist
  // proposes a name in the working folder and stays).
  bool closed = false;
  for (int i = 0; i < 25 && !closed; ++i)
    closed = x.WaitForWindow("^Choose Destination Folder$", 200).isEmpty();
  EXPECT_TRUE(closed) << "the chooser did not take the folder it opened in";
  QTest::qWait(300);
  if (!closed) x.Keys(chooser, "Escape");
  ASSERT_TRUE(x.Keys(main, "ctrl+q"));
  const bool ended = app.waitForFinished(15000);
  if (!ended) app.kill();
  ASSERT_TRUE(ended) << "the program did not end";

  tw::RegistryStore store(registry);
  TW_Registry reg(store);
  EXPECT_EQ(QDir::cleanPath(reg.RegReadString("TTW_Observer", "DestPath", QString())),
            root + "/home/Pictures");
}

}  // namespace
