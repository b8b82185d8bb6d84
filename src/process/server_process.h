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
#include "platform/pseudo_terminal.h"
#include "process/command_line.h"
#include "process/server_child.h"

namespace varimux {

// What tells the end of the server held now: its id, and what becomes ready once it has
// ended (noHandle: nothing can tell).
struct ServerEndWatch {
    std::uint32_t processId = 0;
    platform::Handle handle = platform::noHandle;
};

// The one server child: its pipes, its priorities, its start and stop.
class ServerProcess final : public ServerChild {
  public:
    // Records Varimux's own priorities as the server's until told otherwise.
    ServerProcess();
    // A server still held is given up: closed out of its input, and let go if it runs.
    ~ServerProcess() override;
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Where later starts run the server; empty: the folder of its program.
    void setWorkingFolder(std::string folder);
    // True: later starts give the server Varimux's own standard error; false: its errors
    // join its output.
    void setOwnStandardError(bool own);
    // True: later starts run the server on a terminal of its own instead of the pipes.
    void setOwnTerminal(bool own);

    // The life's steps (ServerChild), each taken by the caller, so it can tell what comes
    // of it in between.
    ServerStart start(const ServerCommand& command) override;
    void closeInput() override;
    bool inputOpen() const override;
    std::optional<ServerEnd> endIfOver() override;
    ServerEnd terminateGroup() override;
    std::uint32_t letGo() override;
    void release() override;

    // Sleeps until the server has ended or the grace has passed; its end when it did.
    std::optional<ServerEnd> waitForEnd(std::chrono::milliseconds grace);
    // For a wait that watches the server's end beside other things.
    ServerEndWatch endWatch();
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
    // Writes to the running server's input, the second piece after the first; false when
    // there is none or it is gone.
    bool writeInput(std::string_view first, std::string_view second = {}) const;

  private:
    // With lifecycle held.
    void forget();

    std::mutex lifecycle;  // a start and a stop's steps, and the priorities, one at a time
    std::string workingFolder;
    bool ownStandardError = false;
    bool ownTerminal = false;
    // Held only for a moment, so a signal need not wait for a stop's whole grace.
    mutable std::mutex childLock;
    platform::ChildProcess child;
    std::shared_ptr<platform::ServerTerminal> terminal;  // the child's, when it has one
    std::atomic<std::uint32_t> lastProcessId{0};
    platform::OwnedHandle output;
    // Shared, so a write under way while the input closes keeps its pipe alive; the lock
    // is held only to take or swap the pointer, never during a write.
    mutable std::mutex inputLock;
    std::shared_ptr<platform::CancellableWrite> input;
    std::shared_ptr<platform::ServerTerminal> inputTerminal;  // the terminal input goes through
    std::atomic<platform::PriorityClass> serverPriorityClass;
    std::atomic<int> serverThreadPriority;
};

}  // namespace varimux
