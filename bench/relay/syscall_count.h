#pragma once

#include <sys/types.h>

#include <string>

namespace bench {

// Counts the system calls of a live process, all its threads and whatever they start from
// now on, with perf's system call tracepoint: a count that does not depend on the
// machine's load as times do. Counting starts in the constructor and ends with stop().
class SyscallCount {
  public:
    // perf: its path; empty, or a perf that cannot count, gives NaN.
    SyscallCount(const std::string& perf, pid_t pid);
    ~SyscallCount();
    SyscallCount(const SyscallCount&) = delete;
    SyscallCount& operator=(const SyscallCount&) = delete;

    double stop();

  private:
    pid_t counter = -1;
    std::string outputFile;
};

}  // namespace bench
