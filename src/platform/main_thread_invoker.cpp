#include "platform/main_thread_invoker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <chrono>

namespace tw {

namespace {
// How long the waiting main thread sleeps between looks at a thread that may have ended. The
// wait is woken at once by a queued call; only the end of the thread is found by polling.
constexpr auto kPollInterval = std::chrono::milliseconds(2);
}  // namespace

MainThreadInvoker::MainThreadInvoker(QThread* MainThread)
    : mainThread_(MainThread ? MainThread : QThread::currentThread()), receiver_(new QObject) {
  // The posted drains must run on the served thread, whoever creates the invoker.
  if (receiver_->thread() != mainThread_) receiver_->moveToThread(mainThread_);
}

MainThreadInvoker::~MainThreadInvoker() {
  Shutdown();
  // Deleting the receiver also drops a drain event still posted to it.
  delete receiver_;
}

MainThreadInvoker& MainThreadInvoker::Instance() {
  // Lives for the whole run: workers may still hold it while static objects are destroyed.
  static MainThreadInvoker* instance =
      new MainThreadInvoker(QCoreApplication::instance() ? QCoreApplication::instance()->thread()
                                                         : nullptr);
  return *instance;
}

bool MainThreadInvoker::IsMainThread() const { return QThread::currentThread() == mainThread_; }

bool MainThreadInvoker::IsShutDown() const {
  std::lock_guard lock(mutex_);
  return shutDown_;
}

int MainThreadInvoker::PendingCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(queue_.size());
}

bool MainThreadInvoker::Synchronize(std::function<void()> fn, const CallChannelPtr& channel) {
  if (!fn) return false;
  if (IsMainThread()) {
    if (IsShutDown() || (channel && channel->IsClosed())) return false;
    fn();
    return true;
  }
  auto call = std::make_shared<Call>();
  call->fn = std::move(fn);
  call->channel = channel;
  std::unique_lock lock(mutex_);
  if (shutDown_ || (channel && channel->IsClosed())) return false;
  queue_.push_back(call);
  PostDrainLocked();
  changed_.notify_all();  // wakes a main thread blocked in WaitServing
  changed_.wait(lock, [&] {
    return call->state == CallState::Done || call->state == CallState::Cancelled;
  });
  if (call->state == CallState::Cancelled) return false;
  if (call->error) std::rethrow_exception(call->error);
  return true;
}

void MainThreadInvoker::PostDrainLocked() {
  if (drainPosted_ || shutDown_) return;
  drainPosted_ = true;
  // A queued functor call is a posted event for receiver_: it runs when the main thread's event
  // loop next turns, and never blocks the poster.
  QMetaObject::invokeMethod(
      receiver_,
      [this] {
        {
          std::lock_guard lock(mutex_);
          drainPosted_ = false;
        }
        DrainPending();
      },
      Qt::QueuedConnection);
}

int MainThreadInvoker::DrainPending() {
  if (!IsMainThread()) return 0;
  int ran = 0;
  for (;;) {
    std::shared_ptr<Call> call;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) break;
      call = queue_.front();
      queue_.pop_front();
      call->state = CallState::Running;
    }
    try {
      call->fn();
    } catch (...) {
      call->error = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      call->fn = nullptr;  // release captured state on the main thread
      call->state = CallState::Done;
    }
    changed_.notify_all();
    ++ran;
  }
  return ran;
}

bool MainThreadInvoker::WaitServing(QThread* thread, int timeoutMs) {
  if (!thread) return true;
  const bool ended = WaitServingUntil(
      [thread] { return thread->isFinished() || !thread->isRunning(); }, timeoutMs);
  // Past "finished" the thread runs no more of our code; this only joins the OS thread.
  if (ended) thread->wait();
  return ended;
}

bool MainThreadInvoker::WaitServingUntil(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline =
      timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
  for (;;) {
    DrainPending();
    if (done()) {
      DrainPending();
      return true;
    }
    if (deadline.hasExpired()) return false;
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kPollInterval, [&] { return !queue_.empty(); });
  }
}

void MainThreadInvoker::CancelWhereLocked(const std::function<bool(const Call&)>& pred) {
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (pred(**it)) {
      (*it)->state = CallState::Cancelled;
      (*it)->fn = nullptr;
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
}

void MainThreadInvoker::Cancel(const CallChannelPtr& channel) {
  if (!channel) return;
  {
    std::lock_guard lock(mutex_);
    channel->closed_.store(true, std::memory_order_release);
    CancelWhereLocked([&](const Call& c) { return c.channel == channel; });
  }
  changed_.notify_all();
}

void MainThreadInvoker::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    CancelWhereLocked([](const Call&) { return true; });
  }
  changed_.notify_all();
}

}  // namespace tw
