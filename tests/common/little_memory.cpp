/*
 * Forks, caps the child's address space at its present mapped size plus 64 MB, runs the body there
 * and hands the parent only the child's exit code, so an oversized allocation fails in the child
 * alone.
 */
#include "common/little_memory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

namespace {

// The process's mapped size now, in bytes.
rlim_t MappedBytes() {
  long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  // The first statm field counts pages, so 1000 pages of 4096 bytes give 4,096,000 bytes.
  return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

}  // namespace

int ExitWithLittleMemory(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = MappedBytes() + rlim_t(64) * 1024 * 1024;
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    try {
      // _exit skips destructors and atexit handlers the child inherited from the parent.
      _exit(body());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      _exit(1);
    }
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
