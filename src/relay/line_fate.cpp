#include "relay/line_fate.h"

#include <algorithm>
#include <utility>

#include "diag/log.h"

namespace varimux {

namespace {
constexpr std::string_view emptiedEntry = "Line dropped: the rules left nothing to send";
}  // namespace

std::string dropEntry(LineFate::Drop drop, std::size_t maxTextSize) {
    switch (drop) {
        case LineFate::Drop::tooLong:
            return "Line dropped: its translation would pass " + std::to_string(maxTextSize) +
                   " bytes";
        case LineFate::Drop::noServer:
            return "Line dropped: a rule stopped the server, and no server has started since";
        case LineFate::Drop::none:
        case LineFate::Drop::emptied:
            break;
    }
    return {};
}

LineDecider::LineDecider(LineRules rules, RuleListener* listener)
    : rules(rules),
      listener(listener),
      tooLongEntry(dropEntry(LineFate::Drop::tooLong, rules.maxTextSize)),
      noServerEntry(dropEntry(LineFate::Drop::noServer, rules.maxTextSize)) {}

void LineDecider::begin() {
    fate.log.clear();
    fate.sent.clear();
    fate.drop = LineFate::Drop::none;
    fate.action = {};
    tagsAfterRead = false;
    forwardDropped = false;
    alreadySent = 0;
}

const LineFate& LineDecider::decide(std::string_view line, KeyHints keys, bool noServer,
                                    std::size_t alreadySent) {
    begin();
    this->noServer = noServer;
    this->alreadySent = alreadySent;
    decideLine(line, keys);
    return sendingDone();
}

const LineFate& LineDecider::sendingDone() {
    if (forwardDropped) {
        if (fate.drop == LineFate::Drop::none) fate.drop = LineFate::Drop::noServer;
        fate.log.push_back({eventMark, noServerEntry});
    }
    return fate;
}

void LineDecider::decideLine(std::string_view line, KeyHints keys) {
    // A NUL ends the line for everything that follows.
    const std::string_view received = line.substr(0, line.find('\0'));
    fate.received = received;
    fate.log.push_back({rules.logMark, received});
    // No rule, action or tag can touch a line without keys: it goes on uncopied.
    if (!keys.rules || rules.rules.empty()) {
        send(received, keys.answers);
        return;
    }
    text.assign(received);
    const RuleResult result = applyRules(rules.rules, text, rules.stringTagsPresent,
                                         rules.maxTextSize, listener, &written);
    if (result.tooLong) return dropped(LineFate::Drop::tooLong);
    if (result.dropped) return dropped(LineFate::Drop::emptied);
    // The rules may have written an answer's key that the received line did not hold.
    constexpr bool answersMayMatch = true;
    if (text.empty()) {
        send(text, answersMayMatch);
        return;
    }
    RequestedAction action = requestedAction(text, written);
    if (action.kind == ActionKind::readFile) {
        fate.action = action;
        tagsAfterRead = result.expandTags;
        tagSource = received;
        return;
    }
    if (result.expandTags) {
        if (!expandStringTags(text, received, rules.maxTextSize, &written))
            return dropped(LineFate::Drop::tooLong);
        action = requestedAction(text, written);
    }
    if (text.find_first_not_of('\n') == std::string::npos) return dropped(LineFate::Drop::emptied);
    // A read gives one file per line; stop, start and copy are the client side's.
    if (rules.serverActions && action.kind != ActionKind::none &&
        action.kind != ActionKind::readFile) {
        fate.action = action;
        return;
    }
    sendLines(text, answersMayMatch);
}

const LineFate& LineDecider::decideFileText(std::string fileText) {
    const bool expandTags = tagsAfterRead;
    const std::string_view tagsFrom = tagSource;
    const std::string_view received = fate.received;
    begin();
    fate.received = received;
    text = std::move(fileText);
    written.clear();
    if (expandTags && !expandStringTags(text, tagsFrom, rules.maxTextSize, &written)) {
        dropped(LineFate::Drop::tooLong);
        return fate;
    }
    sendLines(text, true);
    return sendingDone();
}

void LineDecider::dropped(LineFate::Drop drop) {
    fate.drop = drop;
    if (drop == LineFate::Drop::tooLong) fate.log.push_back({eventMark, tooLongEntry});
    if (drop == LineFate::Drop::emptied && rules.logSent)
        fate.log.push_back({eventMark, emptiedEntry});
}

void LineDecider::sendLines(std::string_view lines, bool answersMayMatch) {
    // Runs of LF separate lines, so empty lines in between are not sent.
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        const std::string_view line = lines.substr(0, end);
        if (!line.empty()) send(line, answersMayMatch);
        if (end == std::string_view::npos) break;
        lines.remove_prefix(end + 1);
    }
}

void LineDecider::send(std::string_view line, bool answersMayMatch) {
    const std::string* answer =
        answersMayMatch && !rules.answers.empty() ? rules.answers.find(line) : nullptr;
    if (answer != nullptr) {
        fate.sent.push_back({true, *answer});
        if (rules.logSent) fate.log.push_back({answerMark, *answer});
    } else if (noServer) {
        forwardDropped = true;
    } else {
        line.remove_prefix(std::min(std::exchange(alreadySent, 0), line.size()));
        fate.sent.push_back({false, line});
        if (rules.logSent) fate.log.push_back({rules.sentMark, line});
    }
}

}  // namespace varimux
