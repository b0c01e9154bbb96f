#pragma once
// The one way a worker thread runs code on the main thread and waits for it ("Synchronize").
//
// A worker queues a callable and blocks until the main thread has run it, or until the call
// was cancelled (its channel closed, or the invoker shut down). The main thread runs queued
// calls from its event loop (one posted drain per batch) and also while it waits for a worker
// to end (WaitServing), so a main thread that waits for a worker never deadlocks on a call the
// worker is blocked in. Neither a blocking queued connection nor processEvents is used: those
// either deadlock in exactly that wait or re-enter arbitrary event handlers.
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace tw {

// A cancellation token shared between an owner (on the main thread) and the workers that call
// into it. Closing it cancels every pending call made through it and makes later calls return
// at once, so an owner that is about to be destroyed closes its channel first and no queued
// call can reach the destroyed object.
class CallChannel {
 public:
  bool IsClosed() const { return closed_.load(std::memory_order_acquire); }

 private:
  friend class MainThreadInvoker;
  std::atomic<bool> closed_{false};
};
using CallChannelPtr = std::shared_ptr<CallChannel>;
inline CallChannelPtr MakeCallChannel() { return std::make_shared<CallChannel>(); }

class MainThreadInvoker {
 public:
  // The invoker serves MainThread: by default the thread it is created on.
  explicit MainThreadInvoker(QThread* MainThread = nullptr);
  // Shuts down (cancelling pending calls). Must run on the invoker's own thread, after every
  // worker that used it has left Synchronize (Shutdown, then wait for the workers).
  ~MainThreadInvoker();
  MainThreadInvoker(const MainThreadInvoker&) = delete;
  MainThreadInvoker& operator=(const MainThreadInvoker&) = delete;

  // The program's invoker, created on first use and serving the application's main thread
  // (the thread of the QCoreApplication; the calling thread when there is none yet). main()
  // touches it before any worker starts.
  static MainThreadInvoker& Instance();

  // Runs fn on the main thread and waits for it. Called on the main thread itself, fn runs at
  // once. Returns true when fn ran; false when it was cancelled before it started (channel
  // closed, invoker shut down). An exception thrown by fn is rethrown in the caller.
  bool Synchronize(std::function<void()> fn, const CallChannelPtr& channel = nullptr);

  // Main thread: runs every call queued so far (and those queued while it runs). Returns how
  // many calls ran.
  int DrainPending();

  // Main thread: waits until thread has finished, running queued calls meanwhile. A negative
  // timeout waits for ever. Returns true when the thread finished (or was null).
  bool WaitServing(QThread* thread, int timeoutMs = -1);
  // Main thread: waits until done() is true, running queued calls meanwhile. done is checked
  // after every call and at least every few milliseconds.
  bool WaitServingUntil(const std::function<bool()>& done, int timeoutMs = -1);

  // Closes channel and cancels its pending calls (their workers return false). Any thread.
  void Cancel(const CallChannelPtr& channel);
  // Cancels every pending call; later Synchronize calls return false at once. Any thread.
  void Shutdown();
  bool IsShutDown() const;

  bool IsMainThread() const;
  int PendingCount() const;

 private:
  enum class CallState { Pending, Running, Done, Cancelled };
  struct Call {
    std::function<void()> fn;
    CallChannelPtr channel;
    CallState state = CallState::Pending;
    std::exception_ptr error;
  };

  void PostDrainLocked();
  void CancelWhereLocked(const std::function<bool(const Call&)>& pred);

  QThread* mainThread_;
  QObject* receiver_;  // lives on the main thread; target of the posted drain
  mutable std::mutex mutex_;
  std::condition_variable changed_;  // a call finished or was cancelled, or one was queued
  std::deque<std::shared_ptr<Call>> queue_;
  bool drainPosted_ = false;
  bool shutDown_ = false;
};

}  // namespace tw
