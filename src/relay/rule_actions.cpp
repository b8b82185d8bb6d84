#include "relay/rule_actions.h"

#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/system_error.h"
#include "relay/text_file.h"
#include "rules/text_utils.h"

namespace varimux {

namespace {

void readKeptLines(TextFile& file, std::size_t maxSize, ActionDone& done) {
    std::string& result = done.text;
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
            done.events.push_back("File reading stopped: the file is longer than " +
                                  std::to_string(maxSize) + " bytes");
            break;
        }
        result.append(kept).push_back('\n');
    }
}

}  // namespace

ActionDone readFileAction(std::string_view name, ActionContext& context) {
    const std::size_t maxSize = context.maxTextSize;
    ActionDone done;
    if (name.empty()) return done;
    done.events.push_back("Open file: " + std::string(name));
    TextFile file;
    if (std::error_code failed = file.open(std::string(name))) {
        done.events.push_back("Error opening file: " + platform::systemErrorText(failed));
        return done;
    }
    try {
        readKeptLines(file, maxSize, done);
    } catch (const std::bad_alloc&) {
        // Half a file is not sent: what was read is given back.
        std::string().swap(done.text);
        done.events.push_back("File not sent: the system has too little memory to hold it: " +
                              std::make_error_code(std::errc::not_enough_memory).message());
    }
    return done;
}

ActionDone copyFileAction(std::string_view names, ActionContext& context) {
    context.sendEarlierLines();
    ActionDone done;
    const std::string destination = getToken(names, 1);
    const platform::CopyOutcome copied = platform::copyFile(getToken(names, 2), destination);
    if (!copied.failure) {
        done.outcome = "File copied";
        return done;
    }
    std::string event = "Error copying file: " + platform::systemErrorText(copied.failure);
    if (copied.partRemoved) event += "; the partial copy " + destination + " was removed";
    if (copied.removalFailure) {
        event += "; the partial copy " + destination +
                 " could not be removed: " + platform::systemErrorText(copied.removalFailure);
    }
    done.events.push_back(std::move(event));
    return done;
}

ActionDone stopServerAction(std::string_view, ActionContext& context) {
    // Marked as stopping before the lines reach the server, so that a server which ends
    // on them is taken as stopped, not as ending the run.
    const bool stopping = context.server->prepareStop();
    context.sendEarlierLines();
    ActionDone done;
    // A stop that did not end the server in time says so itself.
    if (!stopping) {
        done.outcome = "No server to stop: none runs";
    } else if (context.server->stopServerAction()) {
        done.outcome = "Server stopped";
    }
    return done;
}

ActionDone startServerAction(std::string_view, ActionContext& context) {
    context.sendEarlierLines();
    ActionDone done;
    // A start that failed says so itself.
    switch (context.server->startServerAction()) {
        case ServerControl::StartOutcome::started:
            done.outcome = "Server started";
            break;
        case ServerControl::StartOutcome::notStopped:
            done.outcome = "No server to start: one runs";
            break;
        case ServerControl::StartOutcome::failed:
            break;
    }
    return done;
}

}  // namespace varimux
