// Later starts of the real program while it runs, in a private X server: a folder given relative
// to the later start's own working folder, with a ";" in its name, is what the running window
// browses; and a later start whose running instance does not answer tells the user and ends
// with an error instead of vanishing silently.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "common/real_program.h"
#include "platform/single_instance.h"

namespace {

class HandOverE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.Available()) GTEST_SKIP() << x_.WhyNot().toStdString();
    ASSERT_TRUE(program_.Valid());
    ASSERT_TRUE(program_.MakeFolders({"/elsewhere"}));
    ASSERT_TRUE(program_.MakePictures("/start", 1));
  }

  // The source the program stored when it ended.
  QString StoredSource() const {
    return program_.Stored([](TTW_GlobalObjects& globals) { return globals.Observer.SrcPath; });
  }

  void Shot(const QString& Step) {
    x_.Screenshot(RealProgram::OutputFile("hand_over_e2e_" + Step + ".png"));
  }

  XSession x_;
  RealProgram program_{x_, QStringLiteral(TW_TARNWICK_PATH)};
  QProcess& second_ = program_.Second();
  const QString root_ = program_.Root();
};

TEST_F(HandOverE2E, ARelativeFolderWithASemicolonIsBrowsedWholeWhereItWasTyped) {
  ASSERT_TRUE(program_.MakePictures("/cards/A", 3));    // what a cut at ";" would browse
  ASSERT_TRUE(program_.MakePictures("/cards/A;B", 2));  // what the user asked for
  // Started as a user's shell would, in a working folder of its own.
  ASSERT_TRUE(program_.Start({root_ + "/start"}, root_ + "/elsewhere"));
  const QString main = x_.WaitForWindow("^Tarnwick");
  ASSERT_FALSE(main.isEmpty()) << program_.Output();

  // cd cards && tarnwick "A;B"
  ASSERT_TRUE(program_.Start(second_, {"A;B"}, root_ + "/cards"));
  ASSERT_TRUE(second_.waitForFinished(20000)) << "the second start did not end";
  EXPECT_EQ(second_.exitCode(), 0) << second_.readAll().toStdString();
  ASSERT_TRUE(program_.WaitForThumbnails(2, root_ + "/cards/A;B"))
      << "the handed-over folder was not browsed";
  Shot("browsed");

  ASSERT_NO_FATAL_FAILURE(program_.Quit(main));
  EXPECT_EQ(StoredSource(), root_ + "/cards/A;B/");
}

TEST_F(HandOverE2E, AnInstanceThatDoesNotAnswerIsToldAndTheStartEndsWithAnError) {
  // This test holds the lock as a running instance that never listens (it hangs, or lost its
  // socket).
  tw::SingleInstance hung(program_.Runtime() + "/tarnwick");
  ASSERT_FALSE(hung.IsAnotherInstanceRunning());

  ASSERT_TRUE(program_.Start(second_, {root_ + "/start"}, root_ + "/elsewhere"));
  const QString box = x_.WaitForWindow("^Tarnwick$", 20000);
  ASSERT_FALSE(box.isEmpty()) << "no message: " << second_.readAll().toStdString();
  EXPECT_EQ(second_.state(), QProcess::Running) << "it waits for the message to be read";
  Shot("not_answered");
  ASSERT_TRUE(x_.Answer(box, "Return")) << "the message stayed";
  ASSERT_TRUE(second_.waitForFinished(10000)) << "the start did not end after its message";
  EXPECT_EQ(second_.exitCode(), 1);
  EXPECT_FALSE(QFile::exists(program_.Store())) << "it must not have started as a second first instance";
}

}  // namespace
