// The pool's shutdown: the program ends its workers while the application object still exists,
// so a job in flight must have ended, and no other may start, once Shutdown() returns.
#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

#include "thumbs/core/load_ahead_pool.h"

namespace {

// Sets Flag when the job holding it is destroyed: a queued job is destroyed when it is dropped.
struct DropMark {
  std::atomic<bool>& Flag;
  ~DropMark() { Flag = true; }
};

}  // namespace

TEST(LoadAheadPool, ShutdownWaitsForTheJobInFlightAndDropsTheQueuedOnes) {
  TLoadAheadPool pool(1);
  std::atomic<bool> started{false}, release{false}, inFlightDone{false};
  std::atomic<bool> queuedRan{false}, queuedDropped{false}, postedAfterRan{false};
  std::atomic<bool> shutdownReturned{false}, doneWhenShutdownReturned{false};

  pool.Post([&] {
    started = true;
    while (!release) std::this_thread::yield();
    inFlightDone = true;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 20000));
  {
    std::shared_ptr<DropMark> mark(new DropMark{queuedDropped});
    pool.Post([&, mark] { queuedRan = true; });
  }

  std::thread ender([&] {
    pool.Shutdown();
    doneWhenShutdownReturned = inFlightDone.load();
    shutdownReturned = true;
  });
  // The queue is cleared first: from then on the ender is inside Shutdown().
  ASSERT_TRUE(QTest::qWaitFor([&] { return queuedDropped.load(); }, 20000));
  pool.Post([&] { postedAfterRan = true; });
  // It must not come back while the job is still running (a look of a moment: it never does).
  EXPECT_FALSE(QTest::qWaitFor([&] { return shutdownReturned.load(); }, 200));
  release = true;
  ender.join();

  EXPECT_TRUE(doneWhenShutdownReturned) << "Shutdown returned with a job still running";
  EXPECT_FALSE(queuedRan);
  EXPECT_FALSE(postedAfterRan);
  pool.Shutdown();  // a second shutdown (the destructor's, say) returns at once
}
