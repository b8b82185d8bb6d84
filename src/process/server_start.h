#pragma once

#include <string>

namespace varimux {

class DebugConsole;
class Log;
class ServerProcess;

// How a start is told: at the start of a run "Starting server: " and the command line
// go to the log, and to the console when one is given; a restart tells nothing.
struct StartNotice {
    bool announce = false;
    DebugConsole* console = nullptr;
};

inline constexpr const char* startFailureText = "Error starting server program.";

// Starts the server. A failure releases what the start left and is logged; false then.
bool startServer(ServerProcess& server, const std::string& commandLine, Log& log,
                 StartNotice notice);

}  // namespace varimux
