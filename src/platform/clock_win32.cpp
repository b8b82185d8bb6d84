/*
 * The same on Windows, where GetTickCount already wraps at 32 bits.
 */
#include <windows.h>

#include "platform/clock.h"

namespace varimux::platform {

std::uint32_t tickCount() {
    return ::GetTickCount();
}

void sleepFor(std::chrono::milliseconds time) {
    ::Sleep(static_cast<DWORD>(time.count()));
}

}  // namespace varimux::platform
