#include "relay/line_handler.h"

#include <cstring>

#include "diag/log.h"
#include "relay/line_observer.h"
#include "relay/rule_actions.h"
#include "relay/server_restart.h"
#include "rules/key_scanner.h"
#include "rules/requested_action.h"
#include "rules/rule_application.h"
#include "rules/text_utils.h"
#include "rules/translation_file.h"

namespace varimux {

namespace {

const std::string lineCutEntry =
    "Line longer than " + std::to_string(maxLineLength) + " bytes: cut into lines of that length";

// The longest log batch kept before it is written: a read of short lines gathers many
// entries, but a batch must not grow without bound.
constexpr std::size_t logBatchLimit = std::size_t(1) << 20;

// Whether some key of the table may occur in text; a table without a scanner is not
// sealed and may hold anything.
bool mayHoldKey(const TranslationTable& table, std::string_view text) {
    if (table.empty()) return false;
    const KeyScanner* scanner = table.scanner();
    return scanner == nullptr || scanner->holdsKey(text);
}

bool holds(std::string_view text, char byte) {
    return std::memchr(text.data(), byte, text.size()) != nullptr;
}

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

LineHandler::LineHandler(Direction direction, const RelaySettings& settings, bool stringTagsPresent,
                         OutputWriter& outputs, DebugConsole& console, Log& log,
                         ServerRestart* serverActions)
    : direction(direction),
      settings(settings),
      stringTagsPresent(stringTagsPresent),
      outputs(outputs),
      console(console),
      log(log),
      serverActions(serverActions),
      forwardEndsWithLf((direction.forward == Output::serverInput
                             ? settings.endLineServer
                             : settings.endLineClient) == "\n") {
    outputs.setBeforeWrite([this] { writeLog(); });
}

bool LineHandler::linesWatched() const {
    DebugEcho echo = settings.echo;
    return observer != nullptr || log.isOpen() || echo == direction.echoedBy ||
           showsOutput(echo, direction.forward == Output::serverInput ? DebugEcho::serverSide
                                                                      : DebugEcho::clientSide);
}

bool LineHandler::insideRead(std::string_view line) const {
    std::less_equal<const char*> notAfter;
    return notAfter(currentRead.data(), line.data()) &&
           notAfter(line.data() + line.size(), currentRead.data() + currentRead.size());
}

std::size_t LineHandler::beginRead(std::string_view read) {
    // The cutter drops CRs, so a key can span one in the read and not in the line: the
    // lines of such a read are scanned one by one, as they will be.
    bool holdsCr = holds(read, '\r');
    readHoldsRuleKey = holdsCr || mayHoldKey(direction.rules, read);
    readHoldsAnswerKey = holdsCr || mayHoldKey(direction.answers, read);
    currentRead = read;
    // The whole lines of a read that nothing can change go on with one write, exactly as
    // they came: each ends in LF as it will on the output, none is cut at a NUL, and
    // nobody watches the lines one by one. (Without a rule or an answer, a line that
    // asks for an action or holds a tag is only text.)
    if (!forwardEndsWithLf || streamingLine || readHoldsRuleKey || readHoldsAnswerKey ||
        linesWatched() || holds(read, '\0')) {
        return 0;
    }
    std::size_t lineEnds = read.rfind('\n') + 1;  // 0 without an LF
    if (lineEnds == 0) return 0;
    insideCutLine = false;
    outputs.writeBytesTo(direction.forward, read.substr(0, lineEnds));
    currentRead = read.substr(lineEnds);
    return lineEnds;
}

void LineHandler::writeLog() {
    log.writeBatch(logBatch);
}

void LineHandler::endOfBatch() {
    outputs.flush();
    writeLog();
    currentRead = {};
    readHoldsRuleKey = readHoldsAnswerKey = true;
}

void LineHandler::streamPart(std::string_view part, LineEnd end) {
    // A NUL ends the line for everything that follows, in whichever part it stands.
    if (!streamEndedAtNul) {
        std::size_t nul = part.find('\0');
        streamEndedAtNul = nul != std::string_view::npos;
        part = part.substr(0, nul);
    } else {
        part = {};
    }
    streamingLine = end == LineEnd::limit;
    if (streamingLine) {
        if (!part.empty()) outputs.writeBytesTo(direction.forward, part);
        return;
    }
    streamEndedAtNul = false;
    outputs.writeLineTo(direction.forward, part);
}

bool LineHandler::handleLine(std::string_view line, LineEnd end) {
    // A line too long to hold goes on in parts as it comes when nothing needs it whole:
    // no rules or answers to look it up in (so no action or tag either), nobody watching.
    if (streamingLine || (end == LineEnd::limit && direction.rules.empty() &&
                          direction.answers.empty() && !linesWatched())) {
        streamPart(line, end);
        return true;
    }
    // A NUL ends the line for everything that follows.
    std::string_view received = line.substr(0, line.find('\0'));
    log.addLogEntry(logBatch, direction.logMark, received);
    if (end == LineEnd::limit && !insideCutLine) log.addLogEntry(logBatch, eventMark, lineCutEntry);
    if (logBatch.size() > logBatchLimit) writeLog();
    insideCutLine = end == LineEnd::limit;
    if (settings.echo == direction.echoedBy) {
        console.write(std::string(received).append("\n"), direction.echoColour);
    }
    // No rule, answer, action or tag can touch a line without keys: it goes on uncopied.
    // (A line that asks for an action is only text unless the rules made it one.)
    if (!readHoldsRuleKey && insideRead(line)) {
        if (readHoldsAnswerKey) {
            send(received);
        } else {
            outputs.writeLineTo(direction.forward, received);
        }
        return true;
    }
    // The handler's own buffer, reused line after line, so a line costs no allocation.
    std::string& text = workingText;
    text.assign(received);
    RuleResult result =
        applyRules(direction.rules, text, stringTagsPresent, settings.maxTextSize, observer);
    if (result.tooLong) {
        log.addLogEntry(logBatch, eventMark,
                        "Line dropped: its translation would pass " +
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
        writeLog();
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
    const bool stopping = kind == ActionKind::stopServer && serverActions->prepareStop();
    // What this side has sent so far reaches the server before it is stopped or started.
    writeLog();
    outputs.flush();
    switch (kind) {
        case ActionKind::stopServer:
            if (stopping) serverActions->stopServerAction();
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
    const std::string* answer = direction.answers.empty() ? nullptr : direction.answers.find(line);
    Output to = answer != nullptr ? direction.back : direction.forward;
    std::string_view sent = answer != nullptr ? std::string_view(*answer) : line;
    if (observer != nullptr) {
        observer->lineSent(to, answer != nullptr, sent);
        return;
    }
    outputs.writeLineTo(to, sent);
}

}  // namespace varimux
