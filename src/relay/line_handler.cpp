#include "relay/line_handler.h"

#include "diag/log.h"
#include "rules/translation_file.h"

namespace varimux {

namespace {

// The longest log batch kept before it is written: a read of short lines gathers many
// entries, but a batch must not grow without bound.
constexpr std::size_t logBatchLimit = std::size_t(1) << 20;

constexpr std::string_view emptiedEntry = "Line dropped: the rules left nothing to send";

char sentMark(Output to, bool answer) {
    if (answer) return answerMark;
    return to == Output::serverInput ? sentToServerMark : sentToClientMark;
}

}  // namespace

Direction clientDirection(const TranslationRules& rules) {
    return {.logMark = clientMark,
            .echoedBy = DebugEcho::clientSide,
            .echoColour = serverBoundColour,
            .rules = rules.client2Server,
            .answers = rules.client2Client,
            .forward = Output::serverInput,
            .back = Output::clientOutput,
            .forwardAlone = false};
}

Direction serverDirection(const TranslationRules& rules) {
    return {.logMark = serverMark,
            .echoedBy = DebugEcho::serverSide,
            .echoColour = clientBoundColour,
            .rules = rules.server2Client,
            .answers = rules.server2Server,
            .forward = Output::clientOutput,
            .back = Output::serverInput,
            // The client's answers are the only other lines its output gets.
            .forwardAlone = rules.server2Client.empty() && rules.server2Server.empty() &&
                            rules.client2Client.empty()};
}

LineRules lineRules(const Direction& direction, const RelaySettings& settings,
                    bool stringTagsPresent, bool serverActions) {
    return {.logMark = direction.logMark,
            .rules = direction.rules,
            .answers = direction.answers,
            .stringTagsPresent = stringTagsPresent,
            .serverActions = serverActions,
            .maxTextSize = settings.maxTextSize};
}

LineHandler::LineHandler(Direction direction, const RelaySettings& settings, bool stringTagsPresent,
                         OutputWriter& outputs, DebugConsole& console, Log& log,
                         ServerControl* serverActions)
    : direction(direction),
      settings(settings),
      outputs(outputs),
      console(console),
      log(log),
      serverActions(serverActions),
      actionContext{.maxTextSize = settings.maxTextSize,
                    .server = serverActions,
                    .sendEarlierLines = [this] { flush(); }},
      rules(lineRules(direction, settings, stringTagsPresent, serverActions != nullptr)),
      decider(rules),
      forwardEndsWithLf((direction.forward == Output::serverInput
                             ? settings.endLineServer
                             : settings.endLineClient) == "\n") {}

LineHandler::~LineHandler() {
    if (streamingLine) outputs.writePartTo(direction.forward, {}, true);
}

bool LineHandler::linesEchoed() const {
    DebugEcho echo = settings.echo;
    return echo == direction.echoedBy ||
           showsOutput(echo, direction.forward == Output::serverInput ? DebugEcho::serverSide
                                                                      : DebugEcho::clientSide);
}

bool LineHandler::linesWatched() const {
    return log.isOpen() || linesEchoed();
}

bool LineHandler::readPassesUnchanged() const {
    // Each line also ends in LF as it will on the output, and no line goes on in parts. The
    // log takes such lines in one go; while a rule's stop holds, lines are dropped one by one.
    const bool stopped = serverActions != nullptr && serverActions->serverStoppedByRule();
    return scan.wholeLinesPassUnchanged() && forwardEndsWithLf && !streamingLine &&
           !linesEchoed() && !(log.isOpen() && stopped);
}

std::size_t LineHandler::beginRead(std::string_view read) {
    scan.begin(rules, read);
    if (!readPassesUnchanged()) return 0;
    std::size_t lineEnds = read.rfind('\n') + 1;  // 0 without an LF
    if (lineEnds == 0) return 0;
    insideCutLine = false;
    // As each line's decision would log them: as received, and as sent with --log-sent.
    const char marks[] = {direction.logMark, sentMark(direction.forward, false)};
    log.addLineEntries(logBatch, read.substr(0, lineEnds), {marks, settings.logSent ? 2u : 1u});
    writeLog();
    outputs.writeBytesTo(direction.forward, read.substr(0, lineEnds));
    scan.taken(lineEnds);
    return lineEnds;
}

void LineHandler::writeLog() {
    log.writeBatch(logBatch);
}

void LineHandler::flush() {
    // The entries are queued before the lines go out, so a peer's answer to them cannot
    // be logged first, and written after, so the lines do not wait for the file.
    writeLog();
    outputs.flush();
    log.flush();
}

void LineHandler::endOfBatch() {
    flush();
    scan.end();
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
    if (!streamingLine) streamEndedAtNul = false;
    outputs.writePartTo(direction.forward, part, !streamingLine);
}

std::optional<std::chrono::milliseconds> LineHandler::unfinishedLinePause() const {
    // An echo shows whole lines; the log takes the line once it has ended.
    if (!direction.forwardAlone || linesEchoed()) return std::nullopt;
    return settings.promptPause;
}

void LineHandler::passUnfinished(std::string_view part) {
    passedOfLine += part.size();
    streamPart(part, LineEnd::limit);
}

void LineHandler::endPassedLine(std::string_view line, LineEnd end) {
    const std::size_t passed = std::exchange(passedOfLine, 0);
    if (log.isOpen()) {
        const LineFate& fate = decider.decide(line, end, insideCutLine);
        logEntries(fate);
        for (const LineFate::Sent& sent : fate.sent)
            logSent(direction.forward, sent);
    }
    insideCutLine = end == LineEnd::limit;
    // A watched line at the limit is cut there, as the lines that did not go on in part.
    const bool cut = end == LineEnd::limit && linesWatched();
    streamPart(line.substr(passed), cut ? LineEnd::lineFeed : end);
}

bool LineHandler::handleLine(std::string_view line, LineEnd end) {
    if (passedOfLine > 0) {
        endPassedLine(line, end);
        return true;
    }
    // A line too long to hold goes on in parts as it comes when nothing needs it whole:
    // no rules or answers to look it up in (so no action or tag either), nobody watching.
    if (streamingLine || (end == LineEnd::limit && direction.rules.empty() &&
                          direction.answers.empty() && !linesWatched())) {
        streamPart(line, end);
        return true;
    }
    const LineFate& fate = decider.decide(line, end, insideCutLine, scan.forLine(line));
    insideCutLine = end == LineEnd::limit;
    carryOut(fate);
    return true;
}

void LineHandler::carryOut(const LineFate& fate) {
    logEntries(fate);
    if (settings.logSent && fate.drop == LineFate::Drop::emptied) {
        log.addLogEntry(logBatch, eventMark, emptiedEntry);
    }
    if (settings.echo == direction.echoedBy) {
        console.write(std::string(fate.received).append("\n"), direction.echoColour);
    }
    std::size_t sent = 0;
    for (const LineFate::Action& action : fate.actions) {
        sendLines(fate, sent, action.afterSent);
        sent = action.afterSent;
        runAction(action.request);
    }
    sendLines(fate, sent, fate.sent.size());
}

void LineHandler::runAction(const RequestedAction& request) {
    const RuleAction& action = *request.action;
    if (settings.logSent)
        log.addLogEntry(logBatch, eventMark, "Rule action: " + action.describe(request.arguments));
    ActionDone done = action.run(request.arguments, actionContext);
    for (const std::string& event : done.events)
        log.addLogEntry(logBatch, eventMark, event);
    if (settings.logSent && !done.outcome.empty())
        log.addLogEntry(logBatch, eventMark, done.outcome);
    // What the action did is told at once, before anything it set going (a new server's
    // lines) can be logged.
    writeLog();
    if (!done.text.empty()) {
        const LineFate& fileFate = decider.decideFileText(std::move(done.text));
        logEntries(fileFate);
        sendLines(fileFate, 0, fileFate.sent.size());
    }
}

void LineHandler::logEntries(const LineFate& fate) {
    for (const LineFate::LogEntry& entry : fate.log) {
        log.addLogEntry(logBatch, entry.mark, entry.text);
    }
    if (logBatch.size() > logBatchLimit) writeLog();
}

void LineHandler::sendLines(const LineFate& fate, std::size_t first, std::size_t end) {
    // Between a rule's stop and the next start no server takes this side's lines.
    const bool noServer = serverActions != nullptr && serverActions->serverStoppedByRule();
    bool dropped = false;
    for (std::size_t i = first; i < end; ++i) {
        const LineFate::Sent& sent = fate.sent[i];
        const Output to = sent.answered ? direction.back : direction.forward;
        if (noServer && to == Output::serverInput) {
            dropped = true;
            continue;
        }
        logSent(to, sent);
        send(to, sent.line, sent.answered);
    }
    if (dropped) {
        log.addLogEntry(logBatch, eventMark, dropEntry(LineFate::Drop::noServer, 0));
    }
}

void LineHandler::logSent(Output to, const LineFate::Sent& sent) {
    if (settings.logSent) log.addLogEntry(logBatch, sentMark(to, sent.answered), sent.line);
}

void LineHandler::send(Output to, std::string_view line, bool answer) {
    if (!outputs.gathersFor(to)) flush();
    outputs.writeLineTo(to, line, answer);
    if (outputs.gathered() > OutputWriter::gatherLimit) flush();
}

}  // namespace varimux
