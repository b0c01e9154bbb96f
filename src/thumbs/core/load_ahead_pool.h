#pragma once
// The worker threads that make loads ahead of the background loader's turn (load_ahead.h).
//
// One pool serves every loader of the program, so a stop never waits for its threads: a job
// that was cancelled is skipped when a worker reaches it, and one in flight runs to its end
// and drops its result. The pool is sized from the machine's cores, leaving one for the
// window (the loader thread itself mostly waits). Workers run at the loader's lowered
// priority. The threads start with the first job and are joined by Shutdown(), which the
// program's main() calls while its application object still exists: a job in flight encodes and
// decodes through Qt's image plugins, which are gone once that object is (the static pool's own
// destruction at exit comes after it).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TLoadAheadPool {
 public:
  // The program's pool.
  static TLoadAheadPool& Instance();

  explicit TLoadAheadPool(int Workers);
  // Shutdown().
  ~TLoadAheadPool();
  TLoadAheadPool(const TLoadAheadPool&) = delete;
  TLoadAheadPool& operator=(const TLoadAheadPool&) = delete;

  int Workers() const { return workers_; }
  // Queues Job for the next free worker; after Shutdown() it is dropped. Any thread.
  void Post(std::function<void()> Job);
  // Drops the jobs still queued and joins the workers (a job in flight ends first). Loads
  // waiting for a dropped job load their item themselves. Once only; any thread but a worker.
  void Shutdown();

  // Cores - 1, at least 1.
  static int DefaultWorkerCount();

 private:
  void Work();

  const int workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool ending_ = false;
  std::vector<std::thread> threads_;  // started by the first Post(), under mutex_
  std::once_flag joined_;
};
