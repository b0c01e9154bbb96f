// Later starts of the real program while it runs, in a private X server: a folder given relative
// to the later start's own working folder, with a ";" in its name, is what the running window
// browses; and a later start whose running instance does not answer tells the user and ends
// with an error instead of vanishing silently.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/startup/global_objects.h"
#include "common/image_fixtures.h"
#include "common/scripted_prompter.h"
#include "common/x_session.h"
#include "platform/single_instance.h"

namespace {

class HandOverE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.Available()) GTEST_SKIP() << x_.WhyNot().toStdString();
    root_ = dir_.path();
    for (const char* d : {"/home", "/cache", "/config", "/data", "/runtime", "/elsewhere"})
      ASSERT_TRUE(QDir().mkpath(root_ + QString::fromLatin1(d)));
    QFile::setPermissions(root_ + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Pictures("/start", 1);
    out_ = qEnvironmentVariable("TW_TEST_OUTPUT", QDir::currentPath());
    QDir().mkpath(out_);
  }
  void TearDown() override {
    for (QProcess* p : {&first_, &second_}) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(3000);
      }
    }
  }

  void Pictures(const QString& Folder, int Count) {
    ASSERT_TRUE(QDir().mkpath(root_ + Folder));
    for (int i = 0; i < Count; ++i)
      fixtures::WriteJpeg(QStringLiteral("%1%2/p%3.jpg").arg(root_, Folder).arg(i), fixtures::Sized(160, 120));
  }

  // Starts the real program in WorkingFolder with Arguments, as a user's shell would.
  void Start(QProcess& Program, const QString& WorkingFolder, const QStringList& Arguments) {
    QProcessEnvironment env = x_.Environment(QProcessEnvironment::systemEnvironment());
    env.insert("HOME", root_ + "/home");
    env.insert("XDG_CACHE_HOME", root_ + "/cache");
    env.insert("XDG_CONFIG_HOME", root_ + "/config");
    env.insert("XDG_DATA_HOME", root_ + "/data");
    env.insert("XDG_RUNTIME_DIR", root_ + "/runtime");
    Program.setProcessEnvironment(env);
    Program.setWorkingDirectory(WorkingFolder);
    Program.setProcessChannelMode(QProcess::MergedChannels);
    Program.start(QStringLiteral(TW_TARNWICK_PATH), Arguments);
    ASSERT_TRUE(Program.waitForStarted());
  }

  QString RegistryFile() const { return root_ + "/config/tarnwick/registry.sqlite"; }

  // The source the program stored when it ended.
  QString StoredSource() {
    ScriptedPrompter prompter;
    TTW_GlobalObjects globals("/usr/bin/tarnwick", root_ + "/cache", RegistryFile(), prompter);
    globals.Observer.LoadFromRegistry();
    return globals.Observer.SrcPath;
  }

  void Shot(const QString& Step) { x_.Screenshot(out_ + "/hand_over_e2e_" + Step + ".png"); }

  XSession x_;
  QTemporaryDir dir_;
  QString root_, out_;
  QProcess first_, second_;
};

TEST_F(HandOverE2E, ARelativeFolderWithASemicolonIsBrowsedWholeWhereItWasTyped) {
  Pictures("/work/A", 3);    // what a cut at ";" would browse
  Pictures("/work/A;B", 2);  // what the user asked for
  Start(first_, root_ + "/elsewhere", {root_ + "/start"});
  const QString main = x_.WaitForWindow("^Tarnwick");
  ASSERT_FALSE(main.isEmpty()) << first_.readAll().toStdString();

  // cd work && tarnwick "A;B"
  Start(second_, root_ + "/work", {"A;B"});
  ASSERT_TRUE(second_.waitForFinished(20000)) << "the second start did not end";
  EXPECT_EQ(second_.exitCode(), 0) << second_.readAll().toStdString();
  QTest::qWait(1500);  // the two pictures load
  Shot("browsed");

  ASSERT_TRUE(x_.Keys(main, "ctrl+q"));
  ASSERT_TRUE(first_.waitForFinished(15000)) << "the program did not end";
  EXPECT_EQ(first_.exitCode(), 0);
  EXPECT_EQ(StoredSource(), root_ + "/work/A;B/");
}

TEST_F(HandOverE2E, AnInstanceThatDoesNotAnswerIsToldAndTheStartEndsWithAnError) {
  // This test holds the lock as a running instance that never listens (it hangs, or lost its
  // socket).
  tw::SingleInstance hung(root_ + "/runtime/tarnwick");
  ASSERT_FALSE(hung.IsAnotherInstanceRunning());

  Start(second_, root_ + "/elsewhere", {root_ + "/start"});
  const QString box = x_.WaitForWindow("^Tarnwick$", 20000);
  ASSERT_FALSE(box.isEmpty()) << "no message: " << second_.readAll().toStdString();
  EXPECT_EQ(second_.state(), QProcess::Running) << "it waits for the message to be read";
  QTest::qWait(500);
  Shot("not_answered");
  ASSERT_TRUE(x_.Keys(box, "Return"));
  ASSERT_TRUE(second_.waitForFinished(10000)) << "the start did not end after its message";
  EXPECT_EQ(second_.exitCode(), 1);
  EXPECT_FALSE(QFile::exists(RegistryFile())) << "it must not have started as a second first instance";
}

}  // namespace
