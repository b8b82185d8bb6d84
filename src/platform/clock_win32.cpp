#include <windows.h>

#include "platform/clock.h"

namespace varimux::platform {

std::uint32_t tickCount() {
    return ::GetTickCount();
}

}  // namespace varimux::platform
