#include "process/server_start.h"

#include "diag/debug_console.h"
#include "diag/log.h"
#include "process/server_process.h"

namespace varimux {

bool startServer(ServerProcess& server, const std::string& commandLine, Log& log,
                 StartNotice notice) {
    if (notice.announce) {
        std::string starting = "Starting server: " + commandLine;
        log.writeLogEntry(eventMark, starting);
        if (notice.console != nullptr) notice.console->write(starting + "\n", eventColour);
    }
    if (server.start(commandLine) != 0) return true;
    server.stop(false);
    log.writeLogEntry(eventMark, startFailureText);
    return false;
}

}  // namespace varimux
