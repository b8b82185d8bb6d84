/*
 * Starts the server through ServerChild, announcing it first when asked. On failure it releases
 * the server and tells both standard error and the log the trimmed command and the system's
 * reason.
 */
#include "process/server_start.h"

#include <string>
#include <system_error>

#include "diag/debug_console.h"
#include "diag/log.h"
#include "diag/tell_user.h"
#include "platform/system_error.h"
#include "process/command_start.h"
#include "rules/text_utils.h"

namespace varimux {

ServerStart startServer(ServerChild& server, const ServerCommand& command, Log& log,
                        StartNotice notice) {
    std::string described = trim(describeCommand(command));
    if (notice.announce) {
        std::string starting = "Starting server: " + described;
        log.writeLogEntry(eventMark, starting);
        if (notice.console != nullptr) notice.console->write(starting + "\n", eventColour);
    }
    const ServerStart started = server.start(command);
    if (started) return started;
    // Released before reporting, so a failed start leaves nothing held.
    server.release();
    std::string why = described + ": ";
    // The system blames the script for its missing interpreter; a shell names the latter.
    if (platform::namesNoFile(started.error)) {
        // Only a missing-file error looks for an interpreter, and an empty interpreter name adds
        // nothing to the message.
        std::string interpreter = missingInterpreter(command);
        if (!interpreter.empty()) why += "bad interpreter: " + interpreter + ": ";
    }
    why += reasonText(started.error);
    tellUser("cannot start the server program " + why);
    log.writeLogEntry(eventMark, "Error starting server program " + why);
    return started;
}

}  // namespace varimux
