#pragma once
// Memory that really runs out: code that must never allocate what a file claims is run in a
// child process that may map only a little more than it already has.
#include <functional>

// Runs `body` in a child process that may map only 64 MB more than it has; the child's exit
// code: what `body` returns, 1 when it throws (printing what it threw); -1 when the child could
// not be run or did not exit.
int ExitWithLittleMemory(const std::function<int()>& body);
