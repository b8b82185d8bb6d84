#include "relay/line_handler.h"

#include <algorithm>
#include <utility>

#include "diag/log.h"
#include "rules/translation_file.h"

namespace varimux {

namespace {

// The longest log batch kept before it is written: a read of short lines gathers many
// entries, but a batch must not grow without bound.
constexpr std::size_t logBatchLimit = std::size_t(1) << 20;

// Written out, as a run short of memory must get as far as main to say so.
static_assert(maxLineLength == 1048576);
constexpr std::string_view overLongEntry =
    "Line longer than 1048576 bytes: passed on whole and untranslated; the log shows its first "
    "1048576 bytes";

// The bytes of the run's whole lines up to the first one longer than maxLineLength.
std::size_t linesWithinBound(std::string_view run) {
    if (run.size() <= maxLineLength) return run.size();
    std::size_t start = 0;
    for (std::size_t lineFeed; (lineFeed = run.find('\n', start)) != std::string_view::npos;
         start = lineFeed + 1) {
        if (lineFeed - start > maxLineLength) break;
    }
    return start;
}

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
            .promptsPass = false};
}

Direction serverDirection(const TranslationRules& rules) {
    return {.logMark = serverMark,
            .echoedBy = DebugEcho::serverSide,
            .echoColour = clientBoundColour,
            .rules = rules.server2Client,
            .answers = rules.server2Server,
            .forward = Output::clientOutput,
            .back = Output::serverInput,
            .promptsPass = true};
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

bool LineHandler::linesEchoed() const {
    DebugEcho echo = settings.echo;
    return echo == direction.echoedBy ||
           showsOutput(echo, direction.forward == Output::serverInput ? DebugEcho::serverSide
                                                                      : DebugEcho::clientSide);
}

bool LineHandler::linesOneByOne() const {
    // Lines no server takes are each dropped with a word in the log.
    return linesEchoed() || serverInputDrop() != LineFate::Drop::none;
}

LineFate::Drop LineHandler::serverInputDrop() const {
    if (serverActions == nullptr) return LineFate::Drop::none;
    if (serverActions->serverStoppedByRule()) return LineFate::Drop::noServer;
    if (!serverActions->serverInputOpen()) return LineFate::Drop::inputClosed;
    return LineFate::Drop::none;
}

LineFacts LineHandler::factsOf(std::string_view line, LineEnd end, const KeyHints& keys) const {
    // A NUL ends the line's text: what follows it never goes on.
    const bool prompt = end == LineEnd::paused;
    return {.overLong = end == LineEnd::limit,
            .paused = prompt,
            .length = line.size(),
            .mayHoldKey =
                prompt ? !promptMayPass(direction.rules, direction.answers, rules.stringTagsPresent,
                                        line.substr(0, line.find('\0')))
                       : (keys.rules && !direction.rules.empty()) ||
                             (keys.answers && !direction.answers.empty()),
            .losesBytes = line.find('\0') != std::string_view::npos,
            .watched = linesOneByOne(),
            .plainLineEnd = forwardEndsWithLf};
}

ReadStep LineHandler::nextStep(std::string_view read, std::size_t at) {
    if (at == 0) scan.begin(direction.rules, direction.answers, read);
    const LineFacts plainLines{.overLong = false,
                               .paused = false,
                               .mayHoldKey = false,
                               .losesBytes = false,
                               .watched = linesOneByOne(),
                               .plainLineEnd = forwardEndsWithLf};
    if (routeOf(lineProgress, plainLines) != Route::passUnchanged) return {};
    std::size_t asIs = scan.plainLinesFrom(at);
    // The log shows a line longer than the rules' bound by its first piece alone, which the
    // cutter gives: a run that may hold one goes on only up to it.
    if (log.isOpen()) asIs = linesWithinBound(read.substr(at, asIs));
    if (asIs > 0) passAsIs(read.substr(at, asIs));
    // The line after the run may need more than passing: it alone is cut.
    const std::size_t next = at + asIs;
    const std::size_t lineFeed = read.find('\n', next);
    return {.asIs = asIs,
            .toCut = lineFeed == std::string_view::npos ? read.size() - next : lineFeed + 1 - next};
}

void LineHandler::passAsIs(std::string_view lines) {
    // As each line's decision would log them, as received and, with LogSent, as sent, in
    // one go; the entries are handed over before the lines go out.
    if (log.isOpen()) {
        const char marks[] = {direction.logMark, sentMark(direction.forward, false)};
        log.addLineEntries(logBatch, lines, {marks, settings.logSent ? 2u : 1u});
        writeLog();
    }
    outputs.writeBytesTo(direction.forward, lines);
}

void LineHandler::writeLog() {
    // The entries of answers gathered go with the answers, which may be held back: they are
    // stamped as the answers go out.
    if (logBatch.holdsHeldBackEntries()) outputs.flush(&logBatch);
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
    // A read that leaves a prompt's line open brought more of it: the side is writing it.
    if (lineProgress.passedOfPending > 0) outputs.lineGoesOn(direction.forward);
    flush();
    scan.end();
}

std::optional<std::chrono::milliseconds> LineHandler::unfinishedLinePause() const {
    // An echo shows whole lines.
    if (!direction.promptsPass || linesEchoed()) return std::nullopt;
    return settings.promptPause;
}

bool LineHandler::handleLine(std::string_view line, LineEnd end) {
    const bool whole = !lineProgress.overLong && end != LineEnd::limit && end != LineEnd::paused;
    const KeyHints keys = whole ? scan.forLine(line) : KeyHints{};
    switch (routeOf(lineProgress, factsOf(line, end, keys))) {
        case Route::passUnchanged:
            // Logged as its decision would log it: as received and, with LogSent, as sent.
            log.addLogEntry(logBatch, direction.logMark, line);
            send(direction.forward, {false, line});
            break;
        case Route::stream:
            streamLine(line, end);
            break;
        case Route::wait:
        case Route::drop:
            break;
        case Route::decide: {
            const std::size_t passed = lineProgress.passedOfPending;
            lineProgress = {};
            promptOpen = passed > 0;
            const LineFate& fate = decider.decide(line, keys, passed);
            // A translation that does not begin with the prompt that went on goes whole, on
            // a line of its own, rather than lose or change a byte.
            if (!fate.promptKept && std::exchange(promptOpen, false)) writePart({}, true);
            carryOut(fate);
            // The prompt that went on gets its line end even when the line was dropped.
            if (std::exchange(promptOpen, false)) writePart({}, true);
            break;
        }
    }
    if (end == LineEnd::paused) {
        // The side has written nothing for the pause: an answer due while its line is open
        // follows what went on of it, as the program's own output would.
        if (lineProgress.passedOfPending > 0) outputs.lineRests(direction.forward);
        flush();
    }
    return true;
}

void LineHandler::streamLine(std::string_view line, LineEnd end) {
    LineProgress& progress = lineProgress;
    logStreamedLine(line, end);
    std::string_view part = line.substr(progress.passedOfPending);
    // A NUL ends the line's text for everything that follows, in whichever part it stands.
    const std::size_t nul = progress.droppedAtNul > 0 ? 0 : part.find('\0');
    if (nul != std::string_view::npos) {
        progress.droppedAtNul += part.size() - nul;
        part = part.substr(0, nul);
    }
    const bool lineEnds = end == LineEnd::lineFeed || end == LineEnd::endOfInput;
    if (end == LineEnd::paused && settings.logSent && !part.empty())
        log.addLogEntry(logBatch, sentMark(direction.forward, false), part);
    // A part holds the other lines for this output back until its line ends, or rests.
    writePart(part, lineEnds);
    progress.overLong = progress.overLong || end == LineEnd::limit;
    progress.passedOfPending = end == LineEnd::paused ? line.size() : 0;
    if (!lineEnds) return;
    if (progress.droppedAtNul > 0) {
        const std::string entry = nulCutEntry(progress.droppedAtNul);
        log.addLogEntry(logBatch, eventMark, entry);
        showNulCut(entry);
    }
    progress = {};
}

void LineHandler::showNulCut(const std::string& entry) {
    if (linesEchoed()) console.write(entry + "\n", eventColour);
}

void LineHandler::logStreamedLine(std::string_view line, LineEnd end) {
    if (lineProgress.overLong || end == LineEnd::paused) return;
    const std::string_view received = line.substr(0, line.find('\0'));
    if (end == LineEnd::limit) {
        // Only the first piece is kept, so a line of any length costs the log one piece.
        log.addLogEntry(logBatch, direction.logMark, received);
        log.addLogEntry(logBatch, eventMark, overLongEntry);
        if (settings.echo == direction.echoedBy)
            console.write(std::string(received).append("\n"), direction.echoColour);
        return;
    }
    // A prompt's line, whole now: logged as the line it is, and its rest as sent; its
    // prompt was logged as sent when it went on.
    log.addLogEntry(logBatch, direction.logMark, received);
    const std::string_view rest =
        received.substr(std::min(lineProgress.passedOfPending, received.size()));
    if (settings.logSent && !rest.empty())
        log.addLogEntry(logBatch, sentMark(direction.forward, false), rest);
}

void LineHandler::carryOut(const LineFate& fate) {
    // The lines gathered for the other output go before an answer's line is logged, so its
    // entry and the answer's are handed over together, whatever the other side does.
    const bool answers = std::any_of(fate.sent.begin(), fate.sent.end(),
                                     [](const LineFate::Sent& sent) { return sent.answered; });
    if (answers && !outputs.gathersFor(direction.back)) flush();
    logEntries(fate);
    if (settings.logSent && fate.drop == LineFate::Drop::emptied) {
        log.addLogEntry(logBatch, eventMark, emptiedEntry);
    }
    if (settings.echo == direction.echoedBy) {
        console.write(std::string(fate.received).append("\n"), direction.echoColour);
    }
    if (fate.droppedAtNul > 0) showNulCut(nulCutEntry(fate.droppedAtNul));
    forEachStep(
        fate, [&](std::size_t first, std::size_t end) { sendLines(fate, first, end); },
        [&](const RequestedAction& request) { runAction(request); });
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
    // Between a rule's stop and the next start, or once the run's end has closed its input,
    // no server takes this side's lines, and the log says "}" only for what was written:
    // known only as each line goes, since an action among them may stop or start one.
    const LineFate::Drop noServer = serverInputDrop();
    bool dropped = false;
    for (std::size_t i = first; i < end; ++i) {
        const LineFate::Sent& sent = fate.sent[i];
        const Output to = sent.answered ? direction.back : direction.forward;
        if (noServer != LineFate::Drop::none && to == Output::serverInput) {
            dropped = true;
            continue;
        }
        send(to, sent);
    }
    if (dropped) log.addLogEntry(logBatch, eventMark, dropEntry(noServer, 0));
}

void LineHandler::logSent(Output to, const LineFate::Sent& sent) {
    if (!settings.logSent) return;
    // An answer may wait for the other side's line to end (SharedOutputs).
    if (sent.answered) {
        log.addHeldBackEntry(logBatch, answerMark, sent.line);
    } else {
        log.addLogEntry(logBatch, sentMark(to, false), sent.line);
    }
}

void LineHandler::send(Output to, const LineFate::Sent& sent) {
    // The rest of a prompt's line ends the line its prompt began.
    if (promptOpen && to == direction.forward && !sent.answered) {
        promptOpen = false;
        logSent(to, sent);
        writePart(sent.line, true);
        return;
    }
    // Lines gathered for the other output go first, with their entries, not this line's.
    if (!outputs.gathersFor(to)) flush();
    logSent(to, sent);
    outputs.writeLineTo(to, sent.line, sent.answered);
    if (outputs.gathered() > OutputWriter::gatherLimit) flush();
}

void LineHandler::writePart(std::string_view part, bool lineEnds) {
    // Handed over before the part goes out: a line it ends lets answers held back for it go,
    // whose entries must follow its own, and a prompt's reply must not be logged first.
    writeLog();
    outputs.writePartTo(direction.forward, part, lineEnds);
}

}  // namespace varimux
