#include "relay/server_restart.h"

#include <string>

#include "diag/log.h"
#include "process/server_process.h"
#include "process/server_start.h"
#include "relay/run_events.h"

namespace varimux {

namespace {
// Long enough for main to log the stopped server's end before anything after the stop; a
// stopped server whose output lingers (a process of its group holds it) is not waited for.
constexpr std::chrono::milliseconds endTakenUpWait{1000};
}  // namespace

void logServerLetGo(std::uint32_t processId, Log& log) {
    log.writeLogEntry(eventMark, "Server let go: process " + std::to_string(processId));
}

bool ServerRestart::prepareStop() {
    return events.beginStop();
}

bool ServerRestart::stopServerAction() {
    stoppedByRule = true;
    const ServerStop stopped = server.stop(settings.terminateHard, settings.grace);
    if (stopped.letGoProcessId != 0) logServerLetGo(stopped.letGoProcessId, log);
    events.stopDone();
    // A stopped server that has ended has its end told and its last lines relayed before
    // the client's next line is dropped or a new server starts, as its output ends at once.
    if (stopped.status) {
        events.waitForServerReaderEndTakenUp(std::chrono::steady_clock::now() + endTakenUpWait);
    }
    return stopped.status.has_value();
}

ServerRestart::StartOutcome ServerRestart::startServerAction() {
    if (!events.beginStart()) return StartOutcome::notStopped;
    if (startServer(server, settings.command, log, {})) {
        stoppedByRule = false;
        readNewServer();
        return StartOutcome::started;
    }
    events.startFailed();
    return StartOutcome::failed;
}

}  // namespace varimux
