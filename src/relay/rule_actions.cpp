#include "relay/rule_actions.h"

#include <chrono>

#include "diag/log.h"
#include "diag/text_file.h"
#include "platform/files.h"
#include "process/server_process.h"
#include "process/server_start.h"
#include "relay/line_reader.h"
#include "relay/run_events.h"
#include "rules/text_utils.h"

namespace varimux {

FileLines readFileAction(const std::string& name, std::size_t maxSize) {
    FileLines lines;
    if (name.empty()) return lines;
    lines.events.push_back("Open file: " + name);
    TextFile file;
    if (!file.open(name)) {
        lines.events.push_back("Error opening file: " +
                               platform::systemErrorText(file.openFailure()));
        return lines;
    }
    std::string& result = lines.text;
    std::string line;
    for (;;) {
        const TextFile::Read read = file.readLine(line, maxSize - result.size());
        if (read == TextFile::Read::ended) break;
        std::erase(line, '\r');
        std::string kept = trim(line);
        const bool cut = read == TextFile::Read::cut;
        if (!cut && (kept.empty() || kept.front() == ';')) continue;
        // The LF after the line must fit as well.
        if (cut || result.size() + kept.size() + 1 > maxSize) {
            lines.events.push_back("File reading stopped: the file is longer than " +
                                   std::to_string(maxSize) + " bytes");
            break;
        }
        result.append(kept).push_back('\n');
    }
    return lines;
}

void copyFileAction(std::string_view names, Log& log) {
    if (std::error_code failed = platform::copyFile(getToken(names, 2), getToken(names, 1))) {
        log.writeLogEntry(eventMark, "Error copying file: " + platform::systemErrorText(failed));
    }
}

bool ServerRestart::prepareStop() {
    return events.beginStop();
}

void ServerRestart::stopServerAction() {
    stoppedByRule = true;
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
    if (startServer(server, settings.command, log, {})) {
        stoppedByRule = false;
        readNewServer();
        return true;
    }
    events.startFailed();
    return false;
}

}  // namespace varimux
