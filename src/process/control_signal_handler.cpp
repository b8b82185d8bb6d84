#include "process/control_signal_handler.h"

#include "diag/debug_console.h"
#include "diag/debug_echo.h"
#include "diag/log.h"
#include "diag/tell_user.h"
#include "process/server_process.h"

namespace varimux {

namespace {

bool isInterrupt(platform::ControlType type) {
    return type == platform::ControlType::ctrlC || type == platform::ControlType::ctrlBreak;
}

}  // namespace

std::string controlSignalName(platform::ControlType type) {
    switch (type) {
        case platform::ControlType::ctrlC:
            return "CTRL-C\n";
        case platform::ControlType::ctrlBreak:
            return "BREAK\n";
        case platform::ControlType::close:
            return "CLOSE\n";
        case platform::ControlType::logoff:
            return "LOGOFF\n";
        case platform::ControlType::shutdown:
            return "SHUTDOWN\n";
        case platform::ControlType::unknown:
            break;
    }
    return "unknown\n";
}

ControlSignalHandler::ControlSignalHandler(ControlSignalSettings settings, ServerProcess& server,
                                           DebugConsole& console, Log& log,
                                           std::function<void()> endRun)
    : settings(settings),
      server(server),
      console(console),
      log(log),
      endRun(std::move(endRun)),
      installation([this](platform::ControlType type) { return handle(type); }) {}

std::optional<int> ControlSignalHandler::endingStatus() const {
    if (!endAsked) return std::nullopt;
    return status.load();
}

bool ControlSignalHandler::handle(platform::ControlType type) {
    bool passed = settings.passCtrl && isInterrupt(type);
    if (passed) server.passControlSignal(type);
    // Left alone, the signals are neither shown nor logged, as before a handler existed.
    if (settings.passCtrl && settings.debug != 0) {
        std::string text = "Control signal " + controlSignalName(type);
        // Showing the server's side, the console leaves out what is not passed to it.
        if (debugEcho(settings.debug) != DebugEcho::serverSide || isInterrupt(type)) {
            console.write(text, eventColour);
        }
        log.writeLogEntry(eventMark, text);
    }
    if (passed) return true;
    std::string name = controlSignalName(type);
    name.pop_back();
    if (endAsked) {
        tellUser("a second " + name + ": ending the server and Varimux at once");
        log.writeLogEntry(eventMark, "Ending at once on a second " + name);
        server.terminateNow();
        return false;
    }
    status = platform::exitStatusAfter(type);
    endAsked = true;
    tellUser("ending the run on " + name + ": the server gets the end of its input, then its " +
             "group is ended");
    log.writeLogEntry(eventMark, "Ending the run on " + name);
    endRun();
    return true;
}

}  // namespace varimux
