#pragma once

#include <cstdint>

#include "platform/handle.h"

namespace varimux::platform {

// Priority classes and thread priorities use the Windows values on every system.
inline constexpr std::uint32_t idlePriorityClass = 64;
inline constexpr std::uint32_t belowNormalPriorityClass = 16384;
inline constexpr std::uint32_t normalPriorityClass = 32;
inline constexpr std::uint32_t aboveNormalPriorityClass = 32768;
inline constexpr std::uint32_t highPriorityClass = 128;
inline constexpr std::uint32_t realtimePriorityClass = 256;
inline constexpr int threadPriorityNormal = 0;

std::uint32_t currentPriorityClass();
int currentThreadPriority();

// Results are not reported: a refused priority changes nothing else.
void setPriorityClass(Handle process, std::uint32_t priorityClass);
void setThreadPriority(Handle thread, int priority);

}  // namespace varimux::platform
