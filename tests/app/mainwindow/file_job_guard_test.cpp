// Work held back during a file job runs when the job's guard is released, inside the guard's
// destructor. A held call that throws is reported as an error message, the calls held after it
// still run, the guard is released (depth and input filter), and the program goes on: here in
// this process, in a child process whose exit code is read, and through the main window's
// message boxes.
#include "app/mainwindow/file_job_guard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "common/image_fixtures.h"
#include "common/main_form_fixture.h"

namespace {

// Records each message with its kind, in one list with the held calls' own entries, so a test
// sees what ran and what was reported, in order.
class RecordingPrompter final : public TW_UserPrompter {
 public:
  explicit RecordingPrompter(QStringList& Log) : log_(Log) {}
  void Message(Kind kind, const QString& Text) override {
    log_ << (kind == Kind::Error ? QStringLiteral("error: ") : QStringLiteral("other: ")) + Text;
  }
  Answer Question(const QString&, bool) override { return Answer::Cancel; }
  Answer OkCancelQuestion(const QString&) override { return Answer::Cancel; }

 private:
  QStringList& log_;
};

std::string Line(const QStringList& Entries) { return Entries.join(QStringLiteral(" | ")).toStdString(); }

struct ThrowCase {
  const char* name;
  std::function<void()> thrower;
  QString reported;  // the message the user reads
};

void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }

class HeldCallThrows : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(HeldCallThrows, ItIsReportedAsAnErrorAndTheCallsHeldAfterItStillRun) {
  QStringList log;
  RecordingPrompter errors(log);
  TW_FileJobGuard guard(errors);
  {
    TW_FileJobGuard::Scope job(guard);
    guard.Defer([&] { log << "first"; });
    guard.Defer(GetParam().thrower);
    guard.Defer([&] { log << "after"; });
    EXPECT_EQ(guard.DeferredCount(), 3);
    EXPECT_TRUE(log.isEmpty());
  }
  EXPECT_EQ(Line(log), Line({"first", "error: " + GetParam().reported, "after"}));
  EXPECT_FALSE(guard.Running());
  EXPECT_EQ(guard.DeferredCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Exceptions, HeldCallThrows,
    ::testing::Values(
        ThrowCase{"StandardError", [] { throw std::runtime_error("The card was removed."); },
                  QStringLiteral("The card was removed.")},
        ThrowCase{"OutOfMemory", [] { throw std::bad_alloc(); }, QStringLiteral("std::bad_alloc")},
        ThrowCase{"NotAStandardError", [] { throw 42; },
                  QStringLiteral("An unexpected error occurred.")}),
    [](const ::testing::TestParamInfo<ThrowCase>& Info) { return std::string(Info.param.name); });

// A held call may start a job of its own (a hand-over that browses, a deferred import) and fail
// inside it: its Scope ends while the exception passes, the rest of the first job's work and
// the work that job held run, and the guard is released (typing reaches the window again).
TEST(FileJobGuard, AHeldCallFailingInsideItsOwnJobLeavesTheGuardReleased) {
  QStringList log;
  RecordingPrompter errors(log);
  QLineEdit window;
  window.show();
  TW_FileJobGuard guard(errors, &window);
  {
    TW_FileJobGuard::Scope job(guard);
    QTest::keyClicks(&window, "x");
    EXPECT_EQ(window.text(), QString()) << "typing is held back during the job";
    guard.Defer([&] {
      log << "outer";
      TW_FileJobGuard::Scope own(guard);
      guard.Defer([&] { log << "held by its own job"; });
      EXPECT_TRUE(guard.Running());
      throw std::runtime_error("The destination is full.");
    });
    guard.Defer([&] { log << "last"; });
  }
  EXPECT_TRUE(log.contains("error: The destination is full.")) << Line(log);
  log.removeAll("error: The destination is full.");
  // In arrival order: "last" was held before the failing call's own job held its work.
  EXPECT_EQ(Line(log), Line({"outer", "last", "held by its own job"}));
  EXPECT_FALSE(guard.Running());
  EXPECT_EQ(guard.DeferredCount(), 0);
  QTest::keyClicks(&window, "ok");
  EXPECT_EQ(window.text(), QStringLiteral("ok")) << "the guard's input filter is gone";
  // The guard works for the next job as before.
  {
    TW_FileJobGuard::Scope next(guard);
    guard.Defer([&] { log << "next"; });
    EXPECT_TRUE(guard.Running());
  }
  EXPECT_TRUE(log.endsWith("next"));
}

// A prompter that fails while showing the error ends nothing either.
class ThrowingPrompter final : public TW_UserPrompter {
 public:
  void Message(Kind, const QString&) override { throw std::runtime_error("no box"); }
  Answer Question(const QString&, bool) override { return Answer::Cancel; }
  Answer OkCancelQuestion(const QString&) override { return Answer::Cancel; }
};

TEST(FileJobGuard, AnErrorThatCannotBeShownStillLetsTheHeldWorkGoOn) {
  ThrowingPrompter errors;
  TW_FileJobGuard guard(errors);
  QStringList log;
  {
    TW_FileJobGuard::Scope job(guard);
    guard.Defer([] { throw std::runtime_error("The card was removed."); });
    guard.Defer([&] { log << "after"; });
  }
  EXPECT_EQ(log, QStringList{"after"});
  EXPECT_FALSE(guard.Running());
}

// A process of its own holds a throwing call during a job and then ends: it must end with 0,
// having reported the error and run the work held after it, not be aborted by the runtime.
class LastMessagePrompter final : public TW_UserPrompter {
 public:
  QString reported;
  void Message(Kind, const QString& Text) override { reported = Text; }
  Answer Question(const QString&, bool) override { return Answer::Cancel; }
  Answer OkCancelQuestion(const QString&) override { return Answer::Cancel; }
};

[[noreturn]] void HoldAThrowingCallAndEnd() {
  LastMessagePrompter errors;
  TW_FileJobGuard guard(errors);
  bool after = false;
  {
    TW_FileJobGuard::Scope job(guard);
    guard.Defer([] { throw std::runtime_error("The card was removed."); });
    guard.Defer([&] { after = true; });
  }
  std::fprintf(stderr, "reported <%s>, %s\n", qPrintable(errors.reported),
               after ? "later work ran" : "later work lost");
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(FileJobGuardDeathTest, AProcessHoldingAThrowingCallEndsNormally) {
  // The child runs this test alone from the start, so it has its own application object.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(HoldAThrowingCallAndEnd(), ::testing::ExitedWithCode(0),
              "reported <The card was removed\\.>, later work ran");
}

// The main window reports through its UI services (message boxes in the program) and still
// browses the folder a second start handed over after the failed call.
TEST(FileJobGuard, TheMainWindowShowsAHeldCallsErrorAndBrowsesTheHandOverAfterIt) {
  MainFormFixture setup;
  const QString other = setup.Dir.path() + "/other";
  QDir().mkpath(other);
  fixtures::WriteJpeg(other + "/a.jpg", fixtures::Sized(160, 120));
  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  ASSERT_TRUE(f.WaitUntilLoaded());
  const QString sourceBefore = f.Globals->Observer.SrcPath;
  {
    TW_FileJobGuard::Scope job(w.JobGuard);
    w.JobGuard.Defer([] { throw std::runtime_error("The card was removed."); });
    w.OpenHandedOverSource({other});
    EXPECT_EQ(f.Globals->Observer.SrcPath, sourceBefore);
  }
  EXPECT_EQ(f.Ui.messages, QStringList{"The card was removed."});
  EXPECT_EQ(f.Globals->Observer.SrcPath, other + "/");
  EXPECT_FALSE(w.JobGuard.Running());
  EXPECT_TRUE(w.isVisible());
}

}  // namespace
