#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "platform/priority.h"
#include "platform/thread_start.h"
#include "platform/wake_pipe_posix.h"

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

void reapNow(pid_t pid) {
    while (::waitpid(pid, nullptr, WNOHANG) < 0 && errno == EINTR) {
    }
}

// Reaps children that were given up while still running, each as it ends, so none is left
// a zombie for the rest of the run. Its thread sleeps in poll on the children's process
// descriptors and is made only when the first such child is handed over.
class Reaper {
  public:
    ~Reaper() {
        {
            std::lock_guard<std::mutex> hold(lock);
            ending = true;
        }
        wakeUp.wake();
        if (thread.joinable()) thread.join();
        for (const Pending& child : pending)
            ::close(child.descriptor);
    }

    // False when the reaper cannot watch the child: it then stays a zombie until Varimux
    // ends, which is harmless beside a hang.
    bool add(pid_t pid, int descriptor) {
        std::lock_guard<std::mutex> hold(lock);
        if (!thread.joinable() && (wakeUp.open() || startThread(thread, [this] { run(); }))) {
            return false;
        }
        pending.push_back({pid, descriptor});
        wakeUp.wake();
        return true;
    }

  private:
    struct Pending {
        pid_t pid;
        int descriptor;
    };

    void run() {
        std::vector<pollfd> watched;
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(lock);
                if (ending) return;
                watched.assign(1, {wakeUp.readEnd(), POLLIN, 0});
                for (const Pending& child : pending)
                    watched.push_back({child.descriptor, POLLIN, 0});
            }
            if (::poll(watched.data(), watched.size(), -1) < 0) continue;
            wakeUp.drain();
            std::lock_guard<std::mutex> hold(lock);
            std::erase_if(pending, [&watched](const Pending& child) {
                for (const pollfd& one : watched) {
                    if (one.fd != child.descriptor || one.revents == 0) continue;
                    reapNow(child.pid);
                    ::close(child.descriptor);
                    return true;
                }
                return false;
            });
        }
    }

    std::mutex lock;
    std::vector<Pending> pending;
    bool ending = false;
    WakePipe wakeUp;
    std::thread thread;
};

Reaper& reaper() {
    static Reaper instance;
    return instance;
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
        if (descriptor >= 0 && reaper().add(pid, descriptor)) return;
    }
    if (descriptor >= 0) ::close(descriptor);
}

std::string signalName(int signal) {
    const char* abbreviation = ::sigabbrev_np(signal);
    return abbreviation != nullptr ? std::string("SIG") + abbreviation
                                   : "signal " + std::to_string(signal);
}

}  // namespace varimux::platform
