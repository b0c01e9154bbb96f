#pragma once
// For tests of readers that must refuse a FIFO at once: a reader that opens one anyway blocks
// until a writer comes, which would hang the test for ever. The watchdog plays that writer once
// the time is up, so a regression fails the test instead of hanging it.
#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace testfifo {

// Runs Call on this thread (it may be the main thread, with windows). True when it returned
// within Limit without the watchdog having to open Fifo for writing.
template <class F>
bool ReturnsWithoutWaitingOnFifo(const QString& Fifo, F&& Call,
                                 std::chrono::milliseconds Limit = std::chrono::seconds(10)) {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  bool fired = false;
  const QByteArray path = QFile::encodeName(Fifo);
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (ended.wait_for(lock, Limit, [&] { return done; })) return;
    fired = true;
    // A reader blocked in open() is released by a writer's open; its read then sees the end as
    // the writer closes. Opening fails (ENXIO) until some reader has the FIFO open.
    while (!done) {
      lock.unlock();
      const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      lock.lock();
    }
  });
  std::forward<F>(Call)();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  ended.notify_all();
  watchdog.join();
  return !fired;
}

}  // namespace testfifo
