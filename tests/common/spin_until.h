#pragma once
// Turns the main thread's event loop (deliveries of load threads, deferred deletes, timers) until
// Pred holds or Milliseconds pass; returns whether it holds. Unlike a sleep it lets queued work
// run; unlike QTest::qWaitFor it polls every millisecond.
#include <QEventLoop>
#include <QTimer>
#include <functional>

inline bool SpinUntil(const std::function<bool()>& Pred, int Milliseconds = 10000) {
  if (Pred()) return true;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (Pred()) loop.quit();
  });
  QTimer::singleShot(Milliseconds, &loop, &QEventLoop::quit);
  poll.start(1);
  loop.exec();
  return Pred();
}
