// The pool's shutdown: the program ends its workers while the application object still exists,
// so a job in flight must have ended, and no other may start, once Shutdown() returns.
#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "thumbs/core/load_ahead.h"
#include "thumbs/core/load_ahead_pool.h"
#include "thumbs/core/lumigrid_cache.h"
#include "thumbs/core/thumb.h"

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
  // It must not come back while the job is still running. A look of a moment: it can only miss
  // an early return on a busy machine, never fail a right one.
  EXPECT_FALSE(QTest::qWaitFor([&] { return shutdownReturned.load(); }, 200));
  release = true;
  ender.join();

  EXPECT_TRUE(doneWhenShutdownReturned) << "Shutdown returned with a job still running";
  EXPECT_FALSE(queuedRan);
  EXPECT_FALSE(postedAfterRan);
  pool.Shutdown();  // a second shutdown (the destructor's, say) returns at once
}

// A load made ahead whose job the shutdown dropped (queued behind a busy worker, or posted after
// the shutdown) never runs: at the item's turn the loader must not wait for it, and must load
// the item itself (None) rather than take the run as cancelled, which would leave it unloaded.
TEST(LoadAheadPool, TheTurnOfAnItemWhoseJobTheShutdownDroppedLoadsItItself) {
  for (const bool postedAfter : {false, true}) {
    SCOPED_TRACE(postedAfter ? "posted after the shutdown" : "queued at the shutdown");
    TLoadAheadPool pool(1);
    std::atomic<bool> started{false}, release{false}, decoded{false}, markDropped{false};
    pool.Post([&] {
      started = true;
      while (!release) std::this_thread::yield();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 20000));
    TLoadAhead ahead([&](TThumbEx&, TLG_Browser_DrawThumbnailFunc) { decoded = true; }, {}, &pool);
    const int key = 0;
    if (!postedAfter) ahead.Submit(&key, std::make_unique<TThumbEx>(), false);
    {
      // Queued last: once it is dropped, so is everything queued before it.
      std::shared_ptr<DropMark> mark(new DropMark{markDropped});
      pool.Post([mark] {});
    }
    std::thread ender([&] { pool.Shutdown(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return markDropped.load(); }, 20000));
    if (postedAfter) ahead.Submit(&key, std::make_unique<TThumbEx>(), false);
    ASSERT_TRUE(ahead.Has(&key));

    std::unique_ptr<TAheadResult> result;
    auto take = std::async(std::launch::async, [&] { return ahead.Take(&key, result); });
    const bool answered = take.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!answered) ahead.Cancel();  // wakes the waiting turn, so that the test can end
    release = true;
    ender.join();
    ASSERT_TRUE(answered) << "the turn waits for a job that will never run";
    EXPECT_EQ(take.get(), TLoadAhead::TakeStatus::None);
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(ahead.Has(&key));
    EXPECT_FALSE(decoded);
  }
}
