#include "relay/rule_actions.h"

#include <chrono>
#include <utility>

#include "diag/log.h"
#include "diag/text_file.h"
#include "driver/run_settings.h"
#include "platform/files.h"
#include "process/server_process.h"
#include "process/server_start.h"
#include "relay/line_reader.h"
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

void ServerRestart::prepareStop() {
    stopPrepared = events.beginStop();
}

void ServerRestart::stopServerAction() {
    if (!std::exchange(stopPrepared, false)) return;
    stoppedServerEnded = server.stop(settings.terminateHard).has_value();
    events.stopDone();
}

bool ServerRestart::startServerAction() {
    if (!events.beginStart()) return true;
    // A stopped server that has ended has its end told and its last lines relayed
    // first, as its output ends at once; one that lingers is not waited for.
    if (stoppedServerEnded) {
        events.waitForServerReaderEndTakenUp(std::chrono::steady_clock::now() +
                                             std::chrono::milliseconds(LineReader::stopWaitMs));
    }
    bool started = false;
    if (settings.commandLine.size() <= maxCommandLineLength) {
        started = startServer(server, settings.commandLine, log, {});
    } else {
        log.writeLogEntry(eventMark, startFailureText);
    }
    if (started) {
        readNewServer();
        return true;
    }
    events.startFailed();
    return false;
}

}  // namespace varimux
