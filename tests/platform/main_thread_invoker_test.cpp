#include "platform/main_thread_invoker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace {

using tw::MainThreadInvoker;

std::unique_ptr<QThread> StartWorker(std::function<void()> body) {
  std::unique_ptr<QThread> t(QThread::create(std::move(body)));
  t->start();
  return t;
}

// Spins the main thread's event loop (and nothing else) until pred holds or 5 s pass.
bool RunEventLoopUntil(const std::function<bool()>& pred) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (pred()) loop.quit();
  });
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  poll.start(1);
  loop.exec();
  return pred();
}

TEST(MainThreadInvokerTest, WorkerWaitsWhileMainThreadServesItsWait) {
  MainThreadInvoker invoker;
  QThread* ranOn = nullptr;
  std::atomic<int> afterCall{0};
  bool ran = false;
  auto worker = StartWorker([&] {
    ran = invoker.Synchronize([&] { ranOn = QThread::currentThread(); });
    afterCall = 1;  // only reached once the call has run
  });
  // The main thread waits for the worker without an event loop: the wait itself serves the call.
  ASSERT_TRUE(invoker.WaitServing(worker.get(), 5000));
  EXPECT_TRUE(ran);
  EXPECT_EQ(afterCall.load(), 1);
  EXPECT_EQ(ranOn, QThread::currentThread());
}

TEST(MainThreadInvokerTest, EventLoopDrainsQueuedCalls) {
  MainThreadInvoker invoker;
  std::atomic<int> count{0};
  std::atomic<bool> finished{false};
  auto worker = StartWorker([&] {
    for (int i = 0; i < 20; ++i) invoker.Synchronize([&] { ++count; });
    finished = true;
  });
  EXPECT_TRUE(RunEventLoopUntil([&] { return finished.load(); }));
  EXPECT_EQ(count.load(), 20);
  worker->wait();
}

TEST(MainThreadInvokerTest, ManyWorkersAreServedInTurn) {
  MainThreadInvoker invoker;
  int counter = 0;  // touched on the main thread only
  std::vector<std::unique_ptr<QThread>> workers;
  for (int w = 0; w < 4; ++w)
    workers.push_back(StartWorker([&] {
      for (int i = 0; i < 50; ++i) invoker.Synchronize([&] { ++counter; });
    }));
  for (auto& w : workers) ASSERT_TRUE(invoker.WaitServing(w.get(), 5000));
  EXPECT_EQ(counter, 200);
}

TEST(MainThreadInvokerTest, OnTheMainThreadTheCallRunsAtOnce) {
  MainThreadInvoker invoker;
  bool ran = false;
  EXPECT_TRUE(invoker.Synchronize([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST(MainThreadInvokerTest, ExceptionOfTheCallReachesTheWorker) {
  MainThreadInvoker invoker;
  std::string caught;
  auto worker = StartWorker([&] {
    try {
      invoker.Synchronize([] { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
  });
  ASSERT_TRUE(invoker.WaitServing(worker.get(), 5000));
  EXPECT_EQ(caught, "boom");
}

TEST(MainThreadInvokerTest, ShutdownWithCallsPendingReleasesTheWorkers) {
  MainThreadInvoker invoker;
  std::atomic<int> results{0};
  std::atomic<int> returned{0};
  bool ran = false;
  std::vector<std::unique_ptr<QThread>> workers;
  for (int w = 0; w < 3; ++w)
    workers.push_back(StartWorker([&] {
      if (invoker.Synchronize([&] { ran = true; })) ++results;
      ++returned;
    }));
  // Never drained: wait until all three calls are queued, then shut down.
  while (invoker.PendingCount() < 3) QThread::msleep(1);
  invoker.Shutdown();
  for (auto& w : workers) ASSERT_TRUE(w->wait(5000));
  EXPECT_EQ(returned.load(), 3);
  EXPECT_EQ(results.load(), 0);
  EXPECT_FALSE(ran);
  // Later calls are refused at once, from any thread.
  EXPECT_FALSE(invoker.Synchronize([&] { ran = true; }));
  auto late = StartWorker([&] { EXPECT_FALSE(invoker.Synchronize([&] { ran = true; })); });
  ASSERT_TRUE(late->wait(5000));
  EXPECT_FALSE(ran);
  // A drain event may still be posted: processing it after the shutdown does nothing.
  QCoreApplication::processEvents();
}

TEST(MainThreadInvokerTest, ClosedChannelCancelsOnlyItsOwnCalls) {
  MainThreadInvoker invoker;
  auto doomed = tw::MakeCallChannel();
  auto kept = tw::MakeCallChannel();
  std::atomic<int> doomedResult{-1}, keptResult{-1};
  bool doomedRan = false, keptRan = false;
  auto w1 = StartWorker([&] { doomedResult = invoker.Synchronize([&] { doomedRan = true; }, doomed); });
  auto w2 = StartWorker([&] { keptResult = invoker.Synchronize([&] { keptRan = true; }, kept); });
  while (invoker.PendingCount() < 2) QThread::msleep(1);
  // The owner behind "doomed" goes away: its call must never run.
  invoker.Cancel(doomed);
  ASSERT_TRUE(w1->wait(5000));
  EXPECT_EQ(doomedResult.load(), 0);
  ASSERT_TRUE(invoker.WaitServing(w2.get(), 5000));
  EXPECT_EQ(keptResult.load(), 1);
  EXPECT_TRUE(keptRan);
  EXPECT_FALSE(doomedRan);
  EXPECT_TRUE(doomed->IsClosed());
  EXPECT_FALSE(invoker.Synchronize([&] { doomedRan = true; }, doomed));
  EXPECT_FALSE(doomedRan);
}

TEST(MainThreadInvokerTest, CreatedOnAWorkerItStillServesTheMainThread) {
  std::unique_ptr<MainThreadInvoker> invoker;
  QThread* mainThread = QThread::currentThread();
  auto maker = StartWorker([&] { invoker = std::make_unique<MainThreadInvoker>(mainThread); });
  ASSERT_TRUE(maker->wait(5000));
  QThread* ranOn = nullptr;
  std::atomic<bool> done{false};
  auto worker = StartWorker([&] {
    invoker->Synchronize([&] { ranOn = QThread::currentThread(); });
    done = true;
  });
  EXPECT_TRUE(RunEventLoopUntil([&] { return done.load(); }));  // served by a posted drain
  worker->wait();
  EXPECT_EQ(ranOn, mainThread);
  EXPECT_TRUE(invoker->IsMainThread());
}

TEST(MainThreadInvokerTest, WaitServingTimesOutOnAThreadThatDoesNotEnd) {
  MainThreadInvoker invoker;
  std::atomic<bool> release{false};
  auto worker = StartWorker([&] {
    while (!release) QThread::msleep(1);
  });
  EXPECT_FALSE(invoker.WaitServing(worker.get(), 20));
  release = true;
  EXPECT_TRUE(invoker.WaitServing(worker.get(), 5000));
}

TEST(MainThreadInvokerTest, DestroyingAShutDownInvokerDropsItsPostedDrain) {
  std::atomic<int> result{-1};
  std::unique_ptr<QThread> worker;
  {
    MainThreadInvoker invoker;
    worker = StartWorker([&] { result = invoker.Synchronize([] {}); });
    while (invoker.PendingCount() < 1) QThread::msleep(1);
    // Workers must be out of Synchronize before the invoker is destroyed.
    invoker.Shutdown();
    ASSERT_TRUE(worker->wait(5000));
  }
  // The drain event posted for the destroyed invoker's receiver was dropped with it.
  QCoreApplication::processEvents();
  EXPECT_EQ(result.load(), 0);
}

}  // namespace
