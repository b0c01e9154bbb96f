// The X server's input clock read from a real server, through the application's own connection
// as the program reads it: its time runs in milliseconds on the clock that stamps the
// application's input events, and it sees the keys and mouse buttons held down at that moment
// (xdotool presses them). The tests run offscreen, so the X part runs in a second process: this
// test program again, on the xcb platform of a private Xvfb.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

#include "common/spin_until.h"
#include "common/x_session.h"
#include "platform/input_clock.h"

namespace {

// Set in the environment of the second process: the X part runs only there.
constexpr char kOnXChild[] = "TW_INPUT_CLOCK_ON_X";

// One reading, waited for.
std::optional<tw::InputMoment> ReadNow() {
  QObject context;
  bool answered = false;
  std::optional<tw::InputMoment> moment;
  tw::ReadApplicationInputMoment(&context, [&](std::optional<tw::InputMoment> M) {
    moment = std::move(M);
    answered = true;
  });
  EXPECT_TRUE(SpinUntil([&] { return answered; }, 10000)) << "the clock never answered";
  return moment;
}

// Reads until Wanted holds for a reading, for up to Milliseconds; the last reading.
std::optional<tw::InputMoment> ReadUntil(
    const std::function<bool(const tw::InputMoment&)>& Wanted, int Milliseconds = 20000) {
  QElapsedTimer clock;
  clock.start();
  std::optional<tw::InputMoment> moment;
  do {
    moment = ReadNow();
    if (moment && Wanted(*moment)) break;
    QTest::qWait(5);
  } while (clock.elapsed() < Milliseconds);
  return moment;
}

bool XDoTool(const QStringList& Arguments) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), Arguments);
  return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Notes the stamp of the first key press its widget gets.
class KeyStamp : public QObject {
 public:
  std::optional<quint64> Stamp;

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::KeyPress && !Stamp)
      Stamp = static_cast<QKeyEvent*>(Event)->timestamp();
    return false;
  }
};

TEST(InputClockOnX, ReadsTheServersTimeAndWhatIsHeldDown) {
  if (qEnvironmentVariableIsEmpty(kOnXChild))
    GTEST_SKIP() << "runs in the X server of InputClock.ReadsTheServersTimeAndWhatIsHeldDown";
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");

  // The clock counts milliseconds: once it has gone on 300, the program's own clock, started
  // before the first reading was stamped and read after the last, has gone on at least as far.
  QElapsedTimer elapsed;
  elapsed.start();
  const std::optional<tw::InputMoment> before = ReadNow();
  ASSERT_TRUE(before.has_value());
  EXPECT_TRUE(before->ButtonsDown == Qt::NoButton);
  const std::optional<tw::InputMoment> later = ReadUntil([&](const tw::InputMoment& M) {
    return tw::InputTimeAtOrAfter(M.Time, std::uint64_t(before->Time) + 300);
  });
  const qint64 ownMs = elapsed.elapsed();
  ASSERT_TRUE(later.has_value());
  ASSERT_TRUE(tw::InputTimeAtOrAfter(later->Time, std::uint64_t(before->Time) + 300))
      << "the clock did not go on: " << before->Time << " then " << later->Time;
  const std::uint32_t serverMs = later->Time - before->Time;
  // Both clocks count whole milliseconds: one apiece may be lost between the readings.
  EXPECT_GE(ownMs + 2, qint64(serverMs)) << "the clock runs faster than milliseconds";

  // A reading whose context has gone before the server answered never answers: the gate that
  // asked went with its dialog. The server answers in order, so once a later reading has come
  // back, the first one's answer has been handed out too.
  {
    bool answeredLate = false;
    auto gone = std::make_unique<QObject>();
    tw::ReadApplicationInputMoment(gone.get(),
                                   [&](std::optional<tw::InputMoment>) { answeredLate = true; });
    gone.reset();
    ASSERT_TRUE(ReadNow().has_value());
    EXPECT_FALSE(answeredLate) << "a reading answered after its context was destroyed";
  }

  // It is the clock the application's key events are stamped with.
  QWidget window;
  KeyStamp stamp;
  window.installEventFilter(&stamp);
  window.resize(200, 100);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 20000));
  const std::optional<tw::InputMoment> beforeKey = ReadNow();
  ASSERT_TRUE(beforeKey.has_value());
  ASSERT_TRUE(XDoTool({"windowfocus", "--sync", QString::number(window.winId()), "key", "a"}));
  ASSERT_TRUE(SpinUntil([&] { return stamp.Stamp.has_value(); }, 20000)) << "no key arrived";
  const std::optional<tw::InputMoment> afterKey = ReadNow();
  ASSERT_TRUE(afterKey.has_value());
  EXPECT_TRUE(tw::InputTimeAtOrAfter(*stamp.Stamp, beforeKey->Time) &&
              tw::InputTimeAtOrAfter(afterKey->Time, *stamp.Stamp))
      << "the key was stamped " << *stamp.Stamp << ", the clock read " << beforeKey->Time
      << " before and " << afterKey->Time << " after it";

  // xdotool presses Shift and the left button and keeps them down until told otherwise.
  QProcess holder;
  holder.start("xdotool", {"keydown", "shift", "mousedown", "1", "sleep", "120"});
  ASSERT_TRUE(holder.waitForStarted());
  const std::optional<tw::InputMoment> held = ReadUntil([&](const tw::InputMoment& M) {
    return M.KeysDown.size() > before->KeysDown.size() && M.ButtonsDown != Qt::NoButton;
  });
  ASSERT_TRUE(held.has_value());
  QSet<std::uint32_t> pressed = held->KeysDown;
  pressed.subtract(before->KeysDown);
  EXPECT_EQ(pressed.size(), 1) << "Shift is held";
  EXPECT_TRUE(held->ButtonsDown == Qt::LeftButton);

  ASSERT_TRUE(XDoTool({"keyup", "shift", "mouseup", "1"}));
  holder.kill();
  holder.waitForFinished(10000);
  const std::optional<tw::InputMoment> after = ReadUntil([&](const tw::InputMoment& M) {
    return M.KeysDown == before->KeysDown && M.ButtonsDown == Qt::NoButton;
  });
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->KeysDown, before->KeysDown);
  EXPECT_TRUE(after->ButtonsDown == Qt::NoButton);
}

TEST(InputClock, ReadsTheServersTimeAndWhatIsHeldDown) {
  XSession x;
  if (!x.Available()) GTEST_SKIP() << x.WhyNot().toStdString();
  QProcessEnvironment env = x.Environment(QProcessEnvironment::systemEnvironment());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QString::fromLatin1(kOnXChild), QStringLiteral("1"));
  // The second run reports to its output only, not to this run's report files or shards.
  for (const char* name : {"GTEST_OUTPUT", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS",
                           "GTEST_SHARD_STATUS_FILE"})
    env.remove(QString::fromLatin1(name));
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=InputClockOnX.*")});
  ASSERT_TRUE(child.waitForStarted());
  const bool ended = child.waitForFinished(180000);
  const QByteArray output = child.readAll();
  ASSERT_TRUE(ended) << output.toStdString();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test") && !output.contains("[  SKIPPED ]"))
      << output.toStdString();
}

TEST(InputClock, AnotherPlatformAnswersAtOnceWithNoMoment) {
  // The offscreen platform of the tests has no clock to read.
  QObject context;
  int answers = 0;
  std::optional<tw::InputMoment> moment = tw::InputMoment{};
  tw::ReadApplicationInputMoment(&context, [&](std::optional<tw::InputMoment> M) {
    moment = std::move(M);
    ++answers;
  });
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(moment.has_value());
}

TEST(InputClock, ComparesAcrossTheWrapOfTheServersTime) {
  EXPECT_TRUE(tw::InputTimeAtOrAfter(5, 0xFFFFFFF0u));
  EXPECT_FALSE(tw::InputTimeAtOrAfter(0xFFFFFFF0u, 5));
  EXPECT_TRUE(tw::InputTimeAtOrAfter(1000, 1000));
  EXPECT_FALSE(tw::InputTimeAtOrAfter(999, 1000));
}

}  // namespace
