#pragma once

#include <cstdint>
#include <optional>
#include <system_error>

#include "platform/handle.h"

namespace varimux::platform {

// Windows' priority classes; each system maps them onto what it offers.
enum class PriorityClass { idle, belowNormal, normal, aboveNormal, high, realtime };

// Thread priorities are Windows' numbers on every system: 0 is normal, higher is more.
inline constexpr int threadPriorityNormal = 0;

PriorityClass currentPriorityClass();
int currentThreadPriority();

// The number by which this system's people know a class, where that is how they know
// it (Windows); none where classes are named in words.
std::optional<std::uint32_t> priorityClassNumber(PriorityClass priorityClass);

// Both give the system's reason when it refused. from is the class the process has now:
// threads that stood apart from it keep their distance. A thread priority is relative
// to the class of its process, which the call is told.
std::error_code setPriorityClass(Handle process, PriorityClass from, PriorityClass to);
std::error_code setThreadPriority(Handle thread, PriorityClass priorityClass, int priority);

}  // namespace varimux::platform
