#include "platform/handle_win32.h"
#include "platform/priority.h"

namespace varimux::platform {

std::uint32_t currentPriorityClass() {
    return ::GetPriorityClass(::GetCurrentProcess());
}

int currentThreadPriority() {
    return ::GetThreadPriority(::GetCurrentThread());
}

void setPriorityClass(Handle process, std::uint32_t priorityClass) {
    ::SetPriorityClass(toWin32(process), priorityClass);
}

void setThreadPriority(Handle thread, int priority) {
    ::SetThreadPriority(toWin32(thread), priority);
}

}  // namespace varimux::platform
