/*
 * Steady-clock milliseconds cut to 32 bits, and a sleep that goes on after signals.
 */
#include <time.h>

#include <cerrno>
#include <chrono>

#include "platform/clock.h"

namespace varimux::platform {

std::uint32_t tickCount() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void sleepFor(std::chrono::milliseconds time) {
    timespec left{static_cast<time_t>(time.count() / 1000),
                  static_cast<long>(time.count() % 1000) * 1000000L};
    // nanosleep writes the time still left into left, so an interrupted sleep resumes for only the
    // rest.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace varimux::platform
