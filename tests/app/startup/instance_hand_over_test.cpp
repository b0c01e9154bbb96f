/*
 * Tests handing a start's arguments to a running instance that holds the tw::SingleInstance lock.
 * TW_HandOverArguments makes relative arguments absolute against the start's working folder.
 * TW_HandOverToRunningInstance returns 0 when the arguments are delivered, 1 after telling the
 * user through the prompter, and no value when the holder has gone, in which case this start takes
 * the lock. Each fixture test keeps its lock in its own temporary folder.
 */
#include "app/startup/instance_hand_over.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <mutex>

#include "common/scripted_prompter.h"
#include "common/spin_until.h"

namespace {

TEST(InstanceHandOver, ArgumentsAreMadeAbsoluteAgainstTheStartsOwnFolder) {
  struct Case {
    QStringList given;
    QString workingFolder;
    QStringList handed;
  };
  // Arguments are joined to the folder without resolving "..", and ";" stays an ordinary
  // character. Absolute and empty arguments pass unchanged.
  const Case cases[] = {
      {{"sub"}, "/home/u/elsewhere", {"/home/u/elsewhere/sub"}},
      {{"A;B", "../up"}, "/media/u", {"/media/u/A;B", "/media/u/../up"}},
      {{"/media/u/A;B"}, "/home/u", {"/media/u/A;B"}},
      {{""}, "/home/u", {""}},
      {{"sub"}, "", {"sub"}},  // the working folder is gone: the receiver refuses it
      {{}, "/home/u", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TW_HandOverArguments(c.given, c.workingFolder), c.handed) << c.given.join('|').toStdString();
}

class InstanceHandOverTest : public ::testing::Test {
 protected:
  QString Folder() const { return dir_.path() + "/runtime/tarnwick"; }
  QTemporaryDir dir_;
};

TEST_F(InstanceHandOverTest, AnInstanceStillStartingIsWaitedForAndTakesTheArguments) {
  // The running instance on a thread of its own: it holds the lock at once but listens only
  // after a while, as the program does once its window exists.
  std::atomic<bool> locked = false;
  std::mutex mutex;
  QList<QStringList> received;
  // The thread returns once something has been received, so first->wait() below ends. The 5000 ms
  // limit given to the hand-over has to cover the 400 ms before Listen.
  QThread* first = QThread::create([&] {
    tw::SingleInstance instance(Folder());
    if (instance.IsAnotherInstanceRunning()) return;
    locked = true;
    QThread::msleep(400);
    instance.OnHandOver = [&](const QStringList& arguments) {
      std::lock_guard lock(mutex);
      received << arguments;
    };
    if (!instance.Listen()) return;
    SpinUntil([&] {
      std::lock_guard lock(mutex);
      return !received.isEmpty();
    });
  });
  first->start();
  ASSERT_TRUE(SpinUntil([&] { return bool(locked); }));

  tw::SingleInstance second(Folder());
  ASSERT_TRUE(second.IsAnotherInstanceRunning());
  ScriptedPrompter prompter;
  EXPECT_EQ(TW_HandOverToRunningInstance(second, {"/media/u/A;B"}, prompter, 5000), 0);
  EXPECT_TRUE(prompter.messages.isEmpty());
  first->wait();
  delete first;
  ASSERT_EQ(received.size(), 1);
  EXPECT_EQ(received[0], QStringList{"/media/u/A;B"});
}

TEST_F(InstanceHandOverTest, ARunningInstanceThatDoesNotAnswerIsToldToTheUser) {
  tw::SingleInstance holder(Folder());  // holds the lock, never listens
  ASSERT_FALSE(holder.IsAnotherInstanceRunning());
  tw::SingleInstance second(Folder());
  ASSERT_TRUE(second.IsAnotherInstanceRunning());

  struct Case {
    QStringList arguments;
    QString message;
  };
  // The third argument is kHandOverMaxBytes characters long. It gets its own too-long message, not
  // the message about an instance that does not answer.
  const Case cases[] = {
      {{"/media/u/A;B"},
       "Tarnwick is already running but does not answer, so it did not open \"/media/u/A;B\". "
       "Close it and start Tarnwick again."},
      {{}, "Tarnwick is already running but does not answer. Close it and start Tarnwick again."},
      {{QString(tw::kHandOverMaxBytes, u'x')},
       "The command line is too long to be handed to the running Tarnwick."},
  };
  for (const Case& c : cases) {
    ScriptedPrompter prompter;
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(TW_HandOverToRunningInstance(second, c.arguments, prompter, 300), 1);
    EXPECT_EQ(prompter.messages, QStringList{c.message});
    // Each case must report within 3000 ms when given a 300 ms limit.
    EXPECT_LT(waited.elapsed(), 3000);
  }
}

TEST_F(InstanceHandOverTest, WhenTheHolderHasEndedThisStartRunsItself) {
  tw::SingleInstance second(Folder());
  {
    tw::SingleInstance holder(Folder());
    ASSERT_FALSE(holder.IsAnotherInstanceRunning());
    ASSERT_TRUE(second.IsAnotherInstanceRunning());
  }  // it ends before the hand-over
  ScriptedPrompter prompter;
  // The holder ended after this start had seen it, so the hand-over returns no value and says
  // nothing.
  EXPECT_EQ(TW_HandOverToRunningInstance(second, {"/x"}, prompter, 300), std::nullopt);
  EXPECT_TRUE(prompter.messages.isEmpty());
  EXPECT_TRUE(tw::SingleInstance(Folder()).IsAnotherInstanceRunning()) << "this start holds the lock";
}

}  // namespace
