#include "process/control_signal_handler.h"

#include "diag/debug_console.h"
#include "diag/log.h"
#include "platform/control_signals.h"
#include "process/server_process.h"

namespace varimux {

namespace {

// The system calls the handler as a plain function, so what it needs is kept here;
// it is set once, before the handler is installed, and lives as long as the process.
struct HandlerContext {
    int debug;
    const ServerProcess* server;
    DebugConsole* console;
    Log* log;
};
HandlerContext context;

bool passedThrough(std::uint32_t type) {
    return type == platform::ctrlCEvent || type == platform::ctrlBreakEvent;
}

bool controlSignalHandler(std::uint32_t type) {
    if (passedThrough(type)) context.server->passControlSignal(platform::ControlType(type));
    if (context.debug != 0) {
        std::string text = "Control signal " + controlSignalName(type);
        if (context.debug != 2 || passedThrough(type)) context.console->write(text, eventColour);
        context.log->writeLogEntry(eventMark, text);
    }
    return passedThrough(type);
}

}  // namespace

std::string controlSignalName(std::uint32_t type) {
    switch (type) {
        case platform::ctrlCEvent:
            return "CTRL-C\n";
        case platform::ctrlBreakEvent:
            return "BREAK\n";
        case platform::ctrlCloseEvent:
            return "CLOSE\n";
        case platform::ctrlLogoffEvent:
            return "LOGOFF\n";
        case platform::ctrlShutdownEvent:
            return "SHUTDOWN\n";
        default:
            return "unknown\n";
    }
}

void installControlSignalHandler(int debug, const ServerProcess& server, DebugConsole& console,
                                 Log& log) {
    context = {debug, &server, &console, &log};
    platform::installControlHandler(controlSignalHandler);
}

}  // namespace varimux
