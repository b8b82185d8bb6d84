#include "relay/line_handler.h"

#include "diag/log.h"
#include "driver/run_settings.h"
#include "relay/rule_actions.h"
#include "rules/rule_application.h"
#include "rules/text_utils.h"
#include "rules/translation_file.h"

namespace varimux {

namespace {

constexpr std::size_t readFileWordLength = 10;  // "<readfile>"

// Asked of every line, so it looks at the text in place instead of copying the token.
bool firstTokenIs(std::string_view text, std::string_view word) {
    std::size_t start = text.find_first_not_of(defaultDelimiters);
    if (start == std::string_view::npos) return false;
    std::string_view token =
        text.substr(start, text.find_first_of(defaultDelimiters, start) - start);
    return equalsIgnoringCase(token, word);
}

}  // namespace

Direction clientDirection(const TranslationRules& rules) {
    return {clientMark,          1,
            serverBoundColour,   rules.client2Server,
            rules.client2Client, Output::serverInput,
            Output::clientOutput};
}

Direction serverDirection(const TranslationRules& rules) {
    return {serverMark,          2,
            clientBoundColour,   rules.server2Client,
            rules.server2Server, Output::clientOutput,
            Output::serverInput};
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

bool LineHandler::handleLine(std::string_view line) {
    // A NUL ends the line for everything that follows.
    std::string_view received = line.substr(0, line.find('\0'));
    log.writeLogEntry(direction.logMark, received);
    if (settings.debug == direction.echoMask) {
        console.write(std::string(received).append("\n"), direction.echoColour);
    }
    // The handler's own buffer, reused line after line, so a line costs no allocation.
    std::string& text = workingText;
    text.assign(received);
    RuleResult result = applyRules(direction.rules, text, stringTagsPresent);
    if (result.dropped) return true;
    if (text.empty()) {
        send(text);
        return true;
    }
    if (firstTokenIs(text, "<readfile>")) {
        outputs.flush();
        text = readFileAction(text.substr(std::min(text.size(), readFileWordLength)), log);
    }
    if (result.expandTags) expandStringTags(text, received);
    if (text.find_first_not_of('\n') == std::string::npos) return true;
    if (serverActions != nullptr && runServerAction(text)) return true;
    sendLines(text);
    return true;
}

bool LineHandler::runServerAction(const std::string& text) {
    bool stop = equalsIgnoringCase(text, "<stop>");
    bool start = !stop && equalsIgnoringCase(text, "<start>");
    bool copy = !stop && !start && firstTokenIs(text, "<copy>");
    if (!stop && !start && !copy) return false;
    if (stop) serverActions->prepareStop();
    // What this side has sent so far reaches the server before it is stopped or started.
    outputs.flush();
    if (stop) serverActions->stopServerAction();
    if (start) serverActions->startServerAction();
    // A copy text of several lines is one copy; its other lines are not sent.
    if (copy) copyFileAction(text);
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
    if (const std::string* answer = direction.answers.find(line)) {
        outputs.writeLineTo(direction.back, *answer);
    } else {
        outputs.writeLineTo(direction.forward, line);
    }
}

}  // namespace varimux
