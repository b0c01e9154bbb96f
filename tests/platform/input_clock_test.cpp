// The X server's input clock read from a real server: its time runs in milliseconds, and it
// sees the keys and mouse buttons held down at that moment (xdotool presses them).
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

#include "common/x_session.h"
#include "platform/input_clock.h"

namespace {

TEST(InputClock, ReadsTheServersTimeAndWhatIsHeldDown) {
  XSession x;
  if (!x.Available()) GTEST_SKIP() << x.WhyNot().toStdString();
  const QByteArray display = x.Display().toLocal8Bit();
  const std::optional<tw::InputMoment> before = tw::ReadXInputMoment(display);
  ASSERT_TRUE(before.has_value());
  EXPECT_TRUE(before->ButtonsDown == Qt::NoButton);

  // xdotool's presses last while it runs: the server lets go of them when it ends.
  QProcess holder;
  holder.setProcessEnvironment(x.Environment(QProcessEnvironment::systemEnvironment()));
  holder.start("xdotool", {"keydown", "shift", "mousedown", "1", "sleep", "1.5", "keyup", "shift",
                           "mouseup", "1"});
  ASSERT_TRUE(holder.waitForStarted());
  QThread::msleep(500);
  const std::optional<tw::InputMoment> held = tw::ReadXInputMoment(display);
  ASSERT_TRUE(held.has_value());
  EXPECT_TRUE(tw::InputTimeAtOrAfter(held->Time, std::uint64_t(before->Time) + 400))
      << "the clock counts milliseconds: " << before->Time << " then " << held->Time;
  QSet<std::uint32_t> pressed = held->KeysDown;
  pressed.subtract(before->KeysDown);
  EXPECT_EQ(pressed.size(), 1) << "Shift is held";
  EXPECT_TRUE(held->ButtonsDown == Qt::LeftButton);

  ASSERT_TRUE(holder.waitForFinished(10000));
  const std::optional<tw::InputMoment> after = tw::ReadXInputMoment(display);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->KeysDown, before->KeysDown);
  EXPECT_TRUE(after->ButtonsDown == Qt::NoButton);
}

TEST(InputClock, ANoServerGivesNoMoment) {
  EXPECT_FALSE(tw::ReadXInputMoment(":64999").has_value());
  // The offscreen platform of the tests has no clock to read.
  EXPECT_FALSE(tw::ReadApplicationInputMoment().has_value());
}

TEST(InputClock, ComparesAcrossTheWrapOfTheServersTime) {
  EXPECT_TRUE(tw::InputTimeAtOrAfter(5, 0xFFFFFFF0u));
  EXPECT_FALSE(tw::InputTimeAtOrAfter(0xFFFFFFF0u, 5));
  EXPECT_TRUE(tw::InputTimeAtOrAfter(1000, 1000));
  EXPECT_FALSE(tw::InputTimeAtOrAfter(999, 1000));
}

}  // namespace
