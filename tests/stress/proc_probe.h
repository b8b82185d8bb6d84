#pragma once

#include <string_view>
#include <vector>

// What /proc tells about a process: the resources a long run must not pile up.
namespace stress {

int openDescriptors(long pid);
long residentKiB(long pid);
// User and system time together.
double cpuSeconds(long pid);
std::vector<long> childrenOf(long pid);
// Processes whose command line holds text; zombies have none and are not counted.
std::vector<long> processesNaming(std::string_view text);
// Waits, with a generous patience, until no process names text; returns those left.
std::vector<long> waitUntilNoneNames(std::string_view text);

}  // namespace stress
