#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "process/command_line.h"

namespace varimux {

// How a server ended: its exit status (128 and the signal's number when a signal ended
// it), and that signal, 0 for none.
struct ServerEnd {
    int status = 0;
    int signal = 0;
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

// What the server's life asks of the server's process: its start and the steps of its
// stop. The life is the same whether a real child or a test's stand-in answers.
class ServerChild {
  public:
    virtual ~ServerChild() = default;

    virtual ServerStart start(const ServerCommand& command) = 0;
    // The stop's first step; the server has the grace to end on it.
    virtual void closeInput() = 0;
    // A server runs and its input has not been closed.
    virtual bool inputOpen() const = 0;
    // The server's end when it has come, without waiting.
    virtual std::optional<ServerEnd> endIfOver() = 0;
    // Ends the server's whole group and waits for the server itself; how it ended.
    virtual ServerEnd terminateGroup() = 0;
    // Gives up a server that runs on, to be reaped when it ends; its process id.
    virtual std::uint32_t letGo() = 0;
    // Gives up a server that has ended, or whose start failed.
    virtual void release() = 0;
};

}  // namespace varimux
