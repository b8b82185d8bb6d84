#include "platform/child_process.h"
#include "platform/handle_win32.h"
#include "platform/priority.h"

namespace varimux::platform {

void ChildProcess::take(ChildProcess& other) noexcept {
    id = std::exchange(other.id, {});
    status = std::exchange(other.status, std::nullopt);
    process = std::exchange(other.process, noHandle);
    thread = std::exchange(other.thread, noHandle);
    job = std::exchange(other.job, noHandle);
}

WaitOutcome ChildProcess::wait(std::uint32_t timeoutMs) {
    if (!*this) return WaitOutcome::failed;
    DWORD waited = ::WaitForSingleObject(toWin32(process), timeoutMs);
    if (waited == WAIT_TIMEOUT) return WaitOutcome::timedOut;
    if (waited != WAIT_OBJECT_0) return WaitOutcome::failed;
    DWORD code = 0;
    if (::GetExitCodeProcess(toWin32(process), &code)) status = static_cast<int>(code);
    return WaitOutcome::ended;
}

Handle ChildProcess::endWatchHandle() {
    return process;
}

void ChildProcess::killGroup() const {
    if (!*this) return;
    // The job holds the child and every process it started; without one (a system
    // that refused it), the child alone.
    if (job == noHandle || !::TerminateJobObject(toWin32(job), 0))
        ::TerminateProcess(toWin32(process), 0);
}

std::error_code ChildProcess::setPriorityClass(PriorityClass from, PriorityClass to) const {
    if (!*this) return {};
    return platform::setPriorityClass(process, from, to);
}

std::error_code ChildProcess::setThreadPriority(PriorityClass priorityClass, int priority) const {
    if (!*this) return {};
    return platform::setThreadPriority(thread, priorityClass, priority);
}

void ChildProcess::release() {
    // A job without the kill-on-close limit leaves its processes running when its
    // handle closes, as a soft stop must.
    for (Handle* held : {&process, &thread, &job}) {
        if (*held != noHandle) ::CloseHandle(toWin32(*held));
        *held = noHandle;
    }
    id = {};
    status.reset();
}

std::string signalName(int signal) {
    return "signal " + std::to_string(signal);
}

}  // namespace varimux::platform
