#pragma once

#include "process/command_line.h"
#include "process/server_child.h"

namespace varimux {

class DebugConsole;
class Log;

// How a start is told: at the start of a run "Starting server: " and the command go to
// the log, and to the console when one is given; a restart tells nothing.
struct StartNotice {
    bool announce = false;
    DebugConsole* console = nullptr;
};

inline constexpr const char* startFailureText = "Error starting server program.";

// Starts the server. A failure releases what the start left, and the person who started
// Varimux (standard error) and the log are told which server and the system's reason.
ServerStart startServer(ServerChild& server, const ServerCommand& command, Log& log,
                        StartNotice notice);

}  // namespace varimux
