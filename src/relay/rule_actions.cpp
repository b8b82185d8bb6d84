#include "relay/rule_actions.h"

#include "diag/log.h"
#include "diag/text_file.h"
#include "driver/run_settings.h"
#include "platform/files.h"
#include "process/server_process.h"
#include "process/start_failure.h"
#include "relay/run_events.h"
#include "rules/text_utils.h"

namespace varimux {

std::string readFileAction(const std::string& name, Log& log) {
    std::string result;
    if (name.empty()) return result;
    log.writeLogEntry(eventMark, "Open file: " + name);
    TextFile file;
    if (!file.open(name)) {
        log.writeLogEntry(eventMark, "Error opening file: " + platform::systemErrorText());
        return result;
    }
    for (std::string line; file.readLine(line);) {
        std::string kept = trim(line);
        if (kept.empty() || kept.front() == ';') continue;
        result.append(kept).push_back('\n');
    }
    return result;
}

void copyFileAction(std::string_view text) {
    platform::copyFile(getToken(text, 3), getToken(text, 2));
}

void ServerRestart::stopServerAction() {
    // Marked before the stop: the run loop must already see it when the server's output
    // ends, or it would end the run.
    if (events.requestRestart()) server.stop(settings.terminateHard);
}

bool ServerRestart::startServerAction() {
    if (!events.restartAwaitsStart()) return true;
    platform::ServerCommand command = serverCommand(settings);
    std::error_code reason;
    if (server.start(command, reason) != 0) {
        events.setRestartEvent();
        return true;
    }
    server.stop(false);
    reportStartFailure(command, reason, log);
    return false;
}

}  // namespace varimux
