#include "relay/line_handler.h"

#include "diag/log.h"
#include "driver/run_settings.h"
#include "relay/line_observer.h"
#include "relay/rule_actions.h"
#include "rules/requested_action.h"
#include "rules/rule_application.h"
#include "rules/text_utils.h"
#include "rules/translation_file.h"

namespace varimux {

namespace {

const std::string lineCutEntry =
    "Line longer than " + std::to_string(maxLineLength) + " bytes: cut into lines of that length";

}  // namespace

Direction clientDirection(const TranslationRules& rules) {
    return {.logMark = clientMark,
            .echoedBy = DebugEcho::clientSide,
            .echoColour = serverBoundColour,
            .rules = rules.client2Server,
            .answers = rules.client2Client,
            .forward = Output::serverInput,
            .back = Output::clientOutput};
}

Direction serverDirection(const TranslationRules& rules) {
    return {.logMark = serverMark,
            .echoedBy = DebugEcho::serverSide,
            .echoColour = clientBoundColour,
            .rules = rules.server2Client,
            .answers = rules.server2Server,
            .forward = Output::clientOutput,
            .back = Output::serverInput};
}

LineHandler::LineHandler(Direction direction, const RunSettings& settings, bool stringTagsPresent,
                         OutputWriter& outputs, DebugConsole& console, Log& log,
                         ServerRestart* serverActions)
    : direction(direction),
      settings(settings),
      stringTagsPresent(stringTagsPresent),
      outputs(outputs),
      console(console),
      log(log),
      serverActions(serverActions) {}

bool LineHandler::handleLine(std::string_view line, LineEnd end) {
    // A NUL ends the line for everything that follows.
    std::string_view received = line.substr(0, line.find('\0'));
    log.writeLogEntry(direction.logMark, received);
    if (end == LineEnd::limit && !insideCutLine) log.writeLogEntry(eventMark, lineCutEntry);
    insideCutLine = end == LineEnd::limit;
    if (debugEcho(settings.debug) == direction.echoedBy) {
        console.write(std::string(received).append("\n"), direction.echoColour);
    }
    // The handler's own buffer, reused line after line, so a line costs no allocation.
    std::string& text = workingText;
    text.assign(received);
    RuleResult result =
        applyRules(direction.rules, text, stringTagsPresent, settings.maxTextSize, observer);
    if (result.tooLong) {
        log.writeLogEntry(eventMark, "Line dropped: its translation would pass " +
                                         std::to_string(settings.maxTextSize) + " bytes");
    }
    if (result.dropped) return true;
    if (text.empty()) {
        send(text);
        return true;
    }
    // An action is the translation file's to give: a line that already asks for one is
    // only text, whatever the rules do to the rest of it.
    bool actionsAllowed = requestedAction(received).kind == ActionKind::none;
    RequestedAction action = requestedAction(text);
    if (actionsAllowed && action.kind == ActionKind::readFile) {
        outputs.flush();
        if (observer != nullptr) observer->fileRead(action.rest);
        text = readFileAction(std::string(action.rest), settings.maxTextSize, log);
    }
    if (result.expandTags) expandStringTags(text, received);
    if (text.find_first_not_of('\n') == std::string::npos) return true;
    if (actionsAllowed && serverActions != nullptr && runServerAction(text)) return true;
    sendLines(text);
    return true;
}

bool LineHandler::runServerAction(const std::string& text) {
    ActionKind kind = requestedAction(text).kind;
    // A read gives one file per line: a file whose first line asks for another is text.
    if (kind == ActionKind::none || kind == ActionKind::readFile) return false;
    if (observer != nullptr) {
        observer->serverAction(kind, text);
        return true;
    }
    if (kind == ActionKind::stopServer) serverActions->prepareStop();
    // What this side has sent so far reaches the server before it is stopped or started.
    outputs.flush();
    switch (kind) {
        case ActionKind::stopServer:
            serverActions->stopServerAction();
            break;
        case ActionKind::startServer:
            serverActions->startServerAction();
            break;
        case ActionKind::copyFile:
            // A copy text of several lines is one copy; its other lines are not sent.
            copyFileAction(text, log);
            break;
        case ActionKind::none:
        case ActionKind::readFile:
            break;
    }
    return true;
}

void LineHandler::sendLines(std::string_view text) {
    // Runs of LF separate lines, so empty lines in between are not sent.
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty()) send(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

void LineHandler::send(std::string_view line) {
    const std::string* answer = direction.answers.find(line);
    Output to = answer != nullptr ? direction.back : direction.forward;
    std::string_view sent = answer != nullptr ? std::string_view(*answer) : line;
    if (observer != nullptr) {
        observer->lineSent(to, answer != nullptr, sent);
        return;
    }
    outputs.writeLineTo(to, sent);
}

}  // namespace varimux
