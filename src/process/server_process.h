#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cancellable_write.h"
#include "platform/child_process.h"
#include "platform/handle.h"

namespace varimux {

// The directory, with its trailing separator, of the program file that an unquoted
// command line names, even when the program's path holds blanks; empty when none.
std::string resolveProgramDirectory(const std::string& commandLine);

// The one server child: its pipes, its priorities, its start and stop.
class ServerProcess {
  public:
    // Records Varimux's own priorities as the server's until told otherwise.
    ServerProcess();
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The server's process id, or 0 when it cannot be started.
    std::uint32_t start(const std::string& commandLine);
    // Waits up to waitMs for the server to end; when hard, then ends its whole group.
    // A server still running after a soft stop is let go, and reaped when it ends. The
    // server's input is kept open: a stop never ends a server by closing it. Gives how
    // the server ended, when it did.
    std::optional<int> stop(bool hard, std::uint32_t waitMs = stopWaitMs);
    // Passes the end of input to the server, and to a stopped one that still had it.
    void closeInput();
    // Passes the control event on to the server's group; false when Varimux holds no
    // server, so that an id the system has given to another is never signalled.
    bool passControlSignal(platform::ControlType type) const;

    void setPriorityClass(std::uint32_t priorityClass);
    void setThreadPriority(int priority);
    std::uint32_t priorityClass() const { return serverPriorityClass; }
    int threadPriority() const { return serverThreadPriority; }

    // The last server's id, which is also its process group's; kept after a stop.
    std::uint32_t processId() const { return lastProcessId; }

    // The read end of the server's output, handed to whoever reads it (once per start).
    platform::OwnedHandle takeOutput();
    // Writes to the running server's input; false when there is none or it is gone.
    bool writeInput(std::string_view bytes) const;
    // The bytes written to the servers' input so far: grows while the servers read.
    std::uint64_t inputWritten() const { return written.load(std::memory_order_relaxed); }

    static constexpr std::uint32_t stopWaitMs = 5000;

  private:
    // With inputLock held.
    void closeStoppedInput();

    std::mutex lifecycle;  // start and stop come from main and from the client's actions
    // Held only for a moment, so a signal need not wait for a stop's whole grace.
    mutable std::mutex childLock;
    platform::ChildProcess child;
    std::atomic<std::uint32_t> lastProcessId{0};
    platform::OwnedHandle output;
    // Shared, so a write under way while the server is replaced keeps its pipe alive;
    // the lock is held only to take or swap the pointer, never during a write.
    mutable std::mutex inputLock;
    std::shared_ptr<platform::CancellableWrite> input;
    std::shared_ptr<platform::CancellableWrite> stoppedInput;
    mutable std::atomic<std::uint64_t> written{0};
    std::atomic<std::uint32_t> serverPriorityClass;
    std::atomic<int> serverThreadPriority;
};

}  // namespace varimux
