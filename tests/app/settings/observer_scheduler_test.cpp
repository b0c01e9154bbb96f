// The settings scheduler: one fire per tick however many edits, nothing without a request or a
// handler, a request made while firing, the timer that is never restarted, and the focus that
// goes back only while the application is active.
#include "app/settings/observer_scheduler.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

// A scheduler whose timer never ticks by itself within a test; ticks are driven by hand.
struct HandDriven {
  TTW_Observer_Scheduler scheduler{60 * 60 * 1000};
  int fired = 0;
  QList<QObject*> focused;

  HandDriven() {
    scheduler.FocusControl = [this](QObject* c) { focused.append(c); };
  }
};

TEST(ObserverScheduler, StartsRunningWithItsIntervalAndNothingPending) {
  TTW_Observer_Scheduler scheduler;
  EXPECT_TRUE(scheduler.Timer.isActive());
  EXPECT_EQ(scheduler.Timer.interval(), 3500);
  EXPECT_FALSE(scheduler.Pending);
  EXPECT_EQ(scheduler.Control, nullptr);
}

TEST(ObserverScheduler, TenEditsWithinOneTickFireOnce) {
  HandDriven h;
  h.scheduler.OnFire = [&](TTW_Observer_Scheduler* sender) {
    EXPECT_EQ(sender, &h.scheduler);
    EXPECT_FALSE(sender->Pending);
    ++h.fired;
  };
  QObject edited;
  for (int i = 0; i < 10; ++i) h.scheduler.Schedule(&edited);
  EXPECT_TRUE(h.scheduler.Pending);
  h.scheduler.Tick();
  EXPECT_EQ(h.fired, 1);
  h.scheduler.Tick();
  EXPECT_EQ(h.fired, 1);
}

TEST(ObserverScheduler, ATickWithoutARequestDoesNothingAndWithoutAHandlerDropsTheRequest) {
  HandDriven h;
  h.scheduler.OnFire = [&](TTW_Observer_Scheduler*) { ++h.fired; };
  h.scheduler.Tick();
  EXPECT_EQ(h.fired, 0);

  HandDriven unassigned;
  QObject edited;
  unassigned.scheduler.Schedule(&edited);
  unassigned.scheduler.Tick();
  EXPECT_FALSE(unassigned.scheduler.Pending);
  EXPECT_TRUE(unassigned.focused.isEmpty());
  unassigned.scheduler.OnFire = [&](TTW_Observer_Scheduler*) { ++unassigned.fired; };
  unassigned.scheduler.Tick();
  EXPECT_EQ(unassigned.fired, 0);  // the request was dropped, not kept
}

// A Schedule made inside OnFire fires at the following tick; the window remembered before the
// fire stays the scheduler's Control.
TEST(ObserverScheduler, ARequestMadeWhileFiringFiresAtTheNextTick) {
  HandDriven h;
  QObject first, second;
  h.scheduler.OnFire = [&](TTW_Observer_Scheduler* s) {
    if (++h.fired == 1) s->Schedule(&second);
  };
  h.scheduler.Schedule(&first);
  h.scheduler.Tick();
  EXPECT_EQ(h.fired, 1);
  EXPECT_TRUE(h.scheduler.Pending);
  EXPECT_EQ(h.scheduler.Control, &first);
  h.scheduler.Tick();
  EXPECT_EQ(h.fired, 2);
  EXPECT_FALSE(h.scheduler.Pending);
}

TEST(ObserverScheduler, AWindowDestroyedBeforeTheTickGetsNoFocus) {
  HandDriven h;
  h.scheduler.OnFire = [&](TTW_Observer_Scheduler*) { ++h.fired; };
  auto* edited = new QObject;
  h.scheduler.Schedule(edited);
  delete edited;
  h.scheduler.Tick();
  EXPECT_EQ(h.fired, 1);
  EXPECT_TRUE(h.focused.isEmpty());
  EXPECT_EQ(h.scheduler.Control, nullptr);
}

// Scheduling never restarts the timer, so the work comes at the next tick of the running clock.
TEST(ObserverScheduler, ScheduleDoesNotRestartTheTimer) {
  // A coarse timer may come up to 5 % late, so the clock must have visibly run down first.
  TTW_Observer_Scheduler scheduler(2000);
  QTest::qWait(400);
  const int before = scheduler.Timer.remainingTime();
  ASSERT_LE(before, 1800);
  QObject edited;
  scheduler.Schedule(&edited);
  EXPECT_LE(scheduler.Timer.remainingTime(), before);
}

TEST(ObserverScheduler, TheRunningTimerFiresOnceForManyEdits) {
  TTW_Observer_Scheduler scheduler(50);
  int fired = 0;
  scheduler.OnFire = [&](TTW_Observer_Scheduler*) { ++fired; };
  QObject edited;
  for (int i = 0; i < 10; ++i) scheduler.Schedule(&edited);
  EXPECT_TRUE(QTest::qWaitFor([&] { return fired == 1; }, 5000));
  QTest::qWait(200);  // several more ticks
  EXPECT_EQ(fired, 1);
}

// The focus goes back only while the application is active: after the user switched to another
// program, a tick must not pull the window over their work. A process starts inactive until one
// of its windows is activated (CTest runs each test in a process of its own); the offscreen
// platform never deactivates it again.
TEST(ObserverScheduler, FocusGoesBackOnlyWhileTheApplicationIsActive) {
  if (QGuiApplication::applicationState() == Qt::ApplicationActive)
    GTEST_SKIP() << "a window of this process was activated before; run the test on its own";
  HandDriven h;
  h.scheduler.OnFire = [&](TTW_Observer_Scheduler*) { ++h.fired; };
  QObject edited;
  h.scheduler.Schedule(&edited);
  h.scheduler.Tick();
  EXPECT_EQ(h.fired, 1);
  EXPECT_TRUE(h.focused.isEmpty());

  QWidget window;
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 5000));
  h.scheduler.Schedule(&edited);
  h.scheduler.Tick();
  EXPECT_EQ(h.fired, 2);
  EXPECT_EQ(h.focused, QList<QObject*>({&edited}));
}

}  // namespace
