#pragma once

#include <chrono>
#include <cstdint>

namespace varimux::platform {

// Milliseconds on a steady clock as an unsigned 32-bit count that wraps.
std::uint32_t tickCount();

// Returns after the time has passed, a signal that interrupts the wait notwithstanding.
void sleepFor(std::chrono::milliseconds time);

}  // namespace varimux::platform
