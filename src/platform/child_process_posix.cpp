#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "platform/priority.h"

namespace varimux::platform {

namespace {

// Reaps children that were given up while still running, as each ends, so none is left
// a zombie for the rest of the run.
class Reaper {
  public:
    ~Reaper() {
        {
            std::lock_guard<std::mutex> hold(lock);
            ending = true;
            changed.notify_all();
        }
        if (thread.joinable()) thread.join();
    }

    void add(pid_t pid) {
        std::lock_guard<std::mutex> hold(lock);
        pending.push_back(pid);
        if (!thread.joinable()) thread = std::thread(&Reaper::run, this);
        changed.notify_all();
    }

  private:
    static constexpr auto pace = std::chrono::milliseconds(50);

    void run() {
        std::unique_lock<std::mutex> hold(lock);
        while (!ending) {
            if (pending.empty()) {
                changed.wait(hold);
                continue;
            }
            changed.wait_for(hold, pace);
            pending.erase(std::remove_if(pending.begin(), pending.end(),
                                         [](pid_t pid) {
                                             pid_t ended = ::waitpid(pid, nullptr, WNOHANG);
                                             return ended == pid || (ended < 0 && errno == ECHILD);
                                         }),
                          pending.end());
        }
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<pid_t> pending;
    bool ending = false;
    std::thread thread;
};

Reaper& reaper() {
    static Reaper instance;
    return instance;
}

// How an ended child ended, from the report of a wait that leaves it unreaped.
int statusOf(const siginfo_t& info) {
    return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

}  // namespace

void ChildProcess::take(ChildProcess& other) noexcept {
    id = std::exchange(other.id, {});
    status = std::exchange(other.status, std::nullopt);
}

WaitOutcome ChildProcess::wait(std::uint32_t timeoutMs) {
    if (!*this) return WaitOutcome::failed;
    if (status) return WaitOutcome::ended;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        // Seen but not reaped: the id stays the child's until release.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(id.value), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
            if (info.si_pid != 0) {
                status = statusOf(info);
                return WaitOutcome::ended;
            }
        } else if (errno != EINTR) {
            return WaitOutcome::failed;
        }
        if (std::chrono::steady_clock::now() >= deadline) return WaitOutcome::timedOut;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

void ChildProcess::killGroup() const {
    if (!*this) return;
    // The child was made the leader of a group of its own; while it is held, the
    // group's id is not free for another.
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
    pid_t pid = static_cast<pid_t>(std::exchange(id, {}).value);
    status.reset();
    pid_t ended;
    while ((ended = ::waitpid(pid, nullptr, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (ended == 0) reaper().add(pid);
}

}  // namespace varimux::platform
