#pragma once

#include <sys/types.h>

#include <string>

namespace bench {

// CPU time, user and system, of all threads of a live process so far, in seconds.
double cpuSeconds(pid_t pid);
// The process's peak resident memory so far (VmHWM), in KiB; 0 when unknown.
long peakResidentKiB(pid_t pid);
// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg shows them.
std::string loadAverages();

}  // namespace bench
