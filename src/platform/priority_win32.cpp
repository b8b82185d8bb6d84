/*
 * Maps each PriorityClass to its Windows priority class constant through one table, used in both
 * directions. Thread priorities pass straight through, since the portable numbers are Windows'
 * own. The from class and the class given with a thread priority go unused, because Windows keeps
 * a thread's priority relative to its process's class itself.
 */
#include "platform/priority_win32.h"

#include "platform/handle_win32.h"
#include "platform/system_error.h"

namespace varimux::platform {

namespace {

struct ClassValue {
    PriorityClass priorityClass;
    DWORD value;
};

constexpr ClassValue classValues[] = {
    {PriorityClass::idle, IDLE_PRIORITY_CLASS},
    {PriorityClass::belowNormal, BELOW_NORMAL_PRIORITY_CLASS},
    {PriorityClass::normal, NORMAL_PRIORITY_CLASS},
    {PriorityClass::aboveNormal, ABOVE_NORMAL_PRIORITY_CLASS},
    {PriorityClass::high, HIGH_PRIORITY_CLASS},
    {PriorityClass::realtime, REALTIME_PRIORITY_CLASS},
};

}  // namespace

DWORD toWin32(PriorityClass priorityClass) {
    for (const ClassValue& entry : classValues) {
        if (entry.priorityClass == priorityClass) return entry.value;
    }
    // A value outside the enum falls back to the normal class.
    return NORMAL_PRIORITY_CLASS;
}

PriorityClass currentPriorityClass() {
    DWORD value = ::GetPriorityClass(::GetCurrentProcess());
    for (const ClassValue& entry : classValues) {
        if (entry.value == value) return entry.priorityClass;
    }
    // A class outside the table, or the 0 that a failed GetPriorityClass returns, reads as normal.
    return PriorityClass::normal;
}

int currentThreadPriority() {
    return ::GetThreadPriority(::GetCurrentThread());
}

std::optional<std::uint32_t> priorityClassNumber(PriorityClass priorityClass) {
    return toWin32(priorityClass);
}

std::error_code setPriorityClass(Handle process, PriorityClass, PriorityClass to) {
    // Windows keeps thread priorities relative to the class by itself.
    if (!::SetPriorityClass(toWin32(process), toWin32(to))) return lastError();
    return {};
}

std::error_code setThreadPriority(Handle thread, PriorityClass, int priority) {
    if (!::SetThreadPriority(toWin32(thread), priority)) return lastError();
    return {};
}

}  // namespace varimux::platform
