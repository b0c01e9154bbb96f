#pragma once
// Background threads give way to the main thread's drawing and input by running at a higher
// niceness. Linux ignores QThread priorities for normal threads, and an unprivileged thread
// cannot lower its niceness again, so a thread only ever lowers its own priority, once.

namespace tw {

// Adds Steps to the calling thread's niceness (capped at 19). Failures are ignored: priority is
// a courtesy, not a requirement.
void LowerCurrentThreadPriority(int Steps = 5);

}  // namespace tw
