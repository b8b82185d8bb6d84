#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/cancellable_write.h"
#include "platform/child_process.h"
#include "platform/handle.h"
#include "platform/priority.h"
#include "process/command_line.h"

namespace varimux {

// How a server ended: its exit status (128 and the signal's number when a signal ended
// it), and that signal, 0 for none.
struct ServerEnd {
    int status = 0;
    int signal = 0;
};

// How a stop left the server.
struct ServerStop {
    std::optional<ServerEnd> end;      // how the server ended, when it did
    std::uint32_t letGoProcessId = 0;  // a server still running after a soft stop
};

// "exit status 3", or "killed by SIGKILL" where a signal ended it.
std::string describeServerEnd(const ServerEnd& end);

// What a start came to: the server's process id, or 0 and the system's reason.
struct ServerStart {
    std::uint32_t processId = 0;
    std::error_code error;
    // Why the system would not give a started server its priorities; it runs all the same.
    std::error_code priorityRefused;
    explicit operator bool() const { return processId != 0; }
};

// The one server child: its pipes, its priorities, its start and stop.
class ServerProcess {
  public:
    // Records Varimux's own priorities as the server's until told otherwise.
    ServerProcess();
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Where later starts run the server; empty: the folder of its program.
    void setWorkingFolder(std::string folder);
    // True: later starts give the server Varimux's own standard error; false: its errors
    // join its output.
    void setOwnStandardError(bool own);
    ServerStart start(const ServerCommand& command);

    // A stop, in its steps: the end of input, the grace, then the group ended or the
    // server let go. Each step is the caller's to take, so it can tell what comes of it
    // in between.
    void closeInput();
    // Sleeps until the server has ended or the grace has passed; its end when it did.
    std::optional<ServerEnd> waitForEnd(std::chrono::milliseconds grace);
    // Ends the server's whole group and waits for the server itself; how it ended.
    ServerEnd terminateGroup();
    // Gives up a server that runs on, to be reaped when it ends; its process id.
    std::uint32_t letGo();
    // Gives up a server that has ended.
    void release();
    // The steps of a stop in one: when hard, the group ends after the grace; a server
    // still running after a soft one is let go.
    ServerStop stop(bool hard, std::chrono::milliseconds grace);
    // Ends the server's whole group now, without a grace: the run is being ended at once.
    void terminateNow() const;
    // Passes the control event on to the server's group; false when Varimux holds no
    // server, so that an id the system has given to another is never signalled.
    bool passControlSignal(platform::ControlType type) const;

    // Record the priority and give it to the server when one runs; the system's reason
    // when it refused. A refused priority stays recorded, so it is not tried again.
    std::error_code setPriorityClass(platform::PriorityClass priorityClass);
    std::error_code setThreadPriority(int priority);
    platform::PriorityClass priorityClass() const { return serverPriorityClass; }
    int threadPriority() const { return serverThreadPriority; }

    // The last server's id, which is also its process group's; kept after a stop.
    std::uint32_t processId() const { return lastProcessId; }

    // The read end of the server's output, handed to whoever reads it (once per start).
    platform::OwnedHandle takeOutput();
    // Writes to the running server's input; false when there is none or it is gone.
    bool writeInput(std::string_view bytes) const;
    // A server runs and its input has not been closed.
    bool inputOpen() const;

  private:
    // With lifecycle held.
    void forget();

    std::mutex lifecycle;  // a start and a stop's steps, and the priorities, one at a time
    std::string workingFolder;
    bool ownStandardError = false;
    // Held only for a moment, so a signal need not wait for a stop's whole grace.
    mutable std::mutex childLock;
    platform::ChildProcess child;
    std::atomic<std::uint32_t> lastProcessId{0};
    platform::OwnedHandle output;
    // Shared, so a write under way while the input closes keeps its pipe alive; the lock
    // is held only to take or swap the pointer, never during a write.
    mutable std::mutex inputLock;
    std::shared_ptr<platform::CancellableWrite> input;
    std::atomic<platform::PriorityClass> serverPriorityClass;
    std::atomic<int> serverThreadPriority;
};

}  // namespace varimux
