#include "thumbs/core/load_ahead_pool.h"

#include <algorithm>

#include "platform/thread_priority.h"

TLoadAheadPool& TLoadAheadPool::Instance() {
  static TLoadAheadPool pool(DefaultWorkerCount());
  return pool;
}

int TLoadAheadPool::DefaultWorkerCount() {
  const int cores = int(std::thread::hardware_concurrency());
  return std::max(1, cores - 1);
}

TLoadAheadPool::TLoadAheadPool(int Workers) : workers_(std::max(1, Workers)) {}

TLoadAheadPool::~TLoadAheadPool() { Shutdown(); }

void TLoadAheadPool::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  // No Post() starts a worker once ending_ is set, so threads_ no longer changes.
  std::call_once(joined_, [this] {
    for (std::thread& t : threads_) t.join();
  });
}

void TLoadAheadPool::Post(std::function<void()> Job) {
  {
    std::lock_guard lock(mutex_);
    if (ending_) return;
    // The workers start with the first job, so a run that never loads ahead (a second start
    // that hands its arguments over, a test program of another layer) starts none: main()'s
    // Shutdown() would otherwise make the pool only to start and join them at once.
    if (threads_.empty()) {
      threads_.reserve(size_t(workers_));
      for (int i = 0; i < workers_; ++i) threads_.emplace_back([this] { Work(); });
    }
    jobs_.push_back(std::move(Job));
  }
  wake_.notify_one();
}

void TLoadAheadPool::Work() {
  tw::LowerCurrentThreadPriority();
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
      if (ending_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job();
    } catch (...) {
      // A job keeps its own errors; nothing may end a worker.
    }
  }
}
