#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/child_process.h"
#include "platform/let_go_children_posix.h"
#include "platform/priority.h"

namespace varimux::platform {

namespace {

// A descriptor that becomes readable when the process ends. Opened while the child is
// held (not yet reaped), so the id cannot name another process by then.
int openProcessDescriptor(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Waits up to timeoutMs (negative: no limit) for the descriptor to become readable.
bool waitReadable(int fd, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, timeoutMs);
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            timeoutMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
        }
    }
}

}  // namespace

void ChildProcess::take(ChildProcess& other) noexcept {
    id = std::exchange(other.id, {});
    status = std::exchange(other.status, std::nullopt);
    killedBy = std::exchange(other.killedBy, 0);
    endWatch = std::exchange(other.endWatch, -1);
}

WaitOutcome ChildProcess::wait(std::uint32_t timeoutMs) {
    if (!*this) return WaitOutcome::failed;
    if (status) return WaitOutcome::ended;
    const pid_t pid = static_cast<pid_t>(id.value);
    if (endWatch < 0) endWatch = openProcessDescriptor(pid);
    // Without a process descriptor (too few free descriptors) only an unlimited wait can
    // be kept, by waiting for the end itself.
    const int limit = timeoutMs == waitForever
                          ? -1
                          : static_cast<int>(std::min<std::uint32_t>(timeoutMs, INT32_MAX));
    if (endWatch >= 0 && !waitReadable(endWatch, limit)) return WaitOutcome::timedOut;
    // Seen but not reaped: the id stays the child's until release.
    const int blocking = endWatch >= 0 || limit >= 0 ? WNOHANG : 0;
    siginfo_t info{};
    int waited;
    while ((waited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | blocking)) <
               0 &&
           errno == EINTR) {
    }
    if (waited != 0) return WaitOutcome::failed;
    if (info.si_pid == 0) return WaitOutcome::timedOut;
    // How it ended, from the report of a wait that leaves it unreaped.
    killedBy = info.si_code == CLD_EXITED ? 0 : info.si_status;
    status = killedBy == 0 ? info.si_status : 128 + killedBy;
    return WaitOutcome::ended;
}

Handle ChildProcess::endWatchHandle() {
    if (!*this) return noHandle;
    if (endWatch < 0) endWatch = openProcessDescriptor(static_cast<pid_t>(id.value));
    return endWatch;
}

void ChildProcess::killGroup() const {
    if (!*this) return;
    // The child leads a group of its own; while it is held, the group's id is not free for
    // another.
    ::killpg(static_cast<pid_t>(id.value), SIGKILL);
}

std::error_code ChildProcess::setPriorityClass(PriorityClass from, PriorityClass to) const {
    if (!*this) return {};
    return platform::setPriorityClass(static_cast<Handle>(id.value), from, to);
}

std::error_code ChildProcess::setThreadPriority(PriorityClass priorityClass, int priority) const {
    if (!*this) return {};
    // The main thread's id is the process id.
    return platform::setThreadPriority(static_cast<Handle>(id.value), priorityClass, priority);
}

void ChildProcess::release() {
    if (!*this) return;
    const pid_t pid = static_cast<pid_t>(std::exchange(id, {}).value);
    int descriptor = std::exchange(endWatch, -1);
    status.reset();
    killedBy = 0;
    pid_t ended;
    while ((ended = ::waitpid(pid, nullptr, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (ended == 0) {
        if (descriptor < 0) descriptor = openProcessDescriptor(pid);
        // Reaped by main's wait as it ends (see LetGoChildren).
        if (descriptor >= 0 && letGoChildren().add(pid, descriptor)) return;
    }
    if (descriptor >= 0) ::close(descriptor);
}

std::string signalName(int signal) {
    const char* abbreviation = ::sigabbrev_np(signal);
    return abbreviation != nullptr ? std::string("SIG") + abbreviation
                                   : "signal " + std::to_string(signal);
}

}  // namespace varimux::platform
