#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "platform/control_signals.h"
#include "platform/handle.h"
#include "platform/priority.h"

namespace varimux::platform {

struct ProcessId {
    std::uint32_t value = 0;
};

enum class WaitOutcome { ended, timedOut, failed };

struct SpawnRequest;
struct SpawnedChild;
SpawnedChild spawnChild(const SpawnRequest& request);

// A started child process, held until it is released (when it goes, at the latest).
// A held child's id names no other process, even once the child has ended: it is given
// back to the system only by the release, so a signal sent while held reaches the child
// or no one. A child released while still running is reaped as it ends by the run's wait
// (see RunWait), which watches it beside everything else.
class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess() { release(); }
    ChildProcess(ChildProcess&& other) noexcept { take(other); }
    ChildProcess& operator=(ChildProcess&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    explicit operator bool() const { return id.value != 0; }
    ProcessId processId() const { return id; }

    static constexpr std::uint32_t waitForever = 0xFFFFFFFF;

    // Waits up to timeoutMs (waitForever: no limit) for the child to end, asleep until it
    // does or the time is up; an ended child stays held.
    WaitOutcome wait(std::uint32_t timeoutMs);
    // How the child ended: its exit code, or 128 and the number of the signal that
    // ended it; empty until a wait has seen it end.
    std::optional<int> exitStatus() const { return status; }
    // The signal that ended the child, 0 when it exited by itself or none has been seen.
    int endSignal() const { return killedBy; }
    // Ends every process of the child's group (its process group, or its job), then
    // waits for the child itself.
    void terminateGroup() {
        killGroup();
        if (*this) wait(waitForever);
    }
    // What becomes ready once the child has ended, for a wait beside others; noHandle
    // when the system cannot give one. The child's own until it is released.
    Handle endWatchHandle();
    // Ends every process of the child's group without waiting: safe beside a wait
    // under way on another thread, which then sees the end.
    void killGroup() const;
    // Sends the control event to the child's group; nothing once released.
    void sendControlSignal(ControlType type) const {
        if (*this) platform::sendControlSignal(type, id.value);
    }
    // Both give the system's reason when it refused; from is the class the child has now.
    std::error_code setPriorityClass(PriorityClass from, PriorityClass to) const;
    std::error_code setThreadPriority(PriorityClass priorityClass, int priority) const;
    void release();

  private:
    friend SpawnedChild spawnChild(const SpawnRequest& request);
    void take(ChildProcess& other) noexcept;

    ProcessId id;
    std::optional<int> status;
    int killedBy = 0;
#ifdef _WIN32
    Handle process = noHandle;
    Handle thread = noHandle;
    Handle job = noHandle;
#else
    int endWatch = -1;  // readable once the child has ended; opened by the first wait
#endif
};

// The signal's name as its users know it ("SIGKILL"); "signal N" for one without a name.
std::string signalName(int signal);

}  // namespace varimux::platform
