#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tw {

void LowerCurrentThreadPriority(int Steps) {
  if (Steps <= 0) return;
  // On Linux the niceness is per thread: PRIO_PROCESS with a thread id addresses one thread.
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int current = ::getpriority(PRIO_PROCESS, tid);
  if (current == -1 && errno != 0) return;
  ::setpriority(PRIO_PROCESS, tid, std::min(19, current + Steps));
}

}  // namespace tw
