#include "relay/line_fate.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "diag/log.h"

namespace varimux {

std::string dropEntry(LineFate::Drop drop, std::size_t maxTextSize) {
    switch (drop) {
        case LineFate::Drop::tooLong:
            return "Line dropped: its translation would pass " + std::to_string(maxTextSize) +
                   " bytes";
        case LineFate::Drop::noServer:
            return "Line dropped: a rule stopped the server, and no server has started since";
        case LineFate::Drop::inputClosed:
            return "Line dropped: the run is ending, and the server's input is closed";
        case LineFate::Drop::noMemory:
            return "Line dropped: the system has too little memory to translate it: " +
                   std::make_error_code(std::errc::not_enough_memory).message();
        case LineFate::Drop::none:
        case LineFate::Drop::emptied:
            break;
    }
    return {};
}

std::string nulCutEntry(std::size_t dropped) {
    return "Line cut at a NUL: " + std::to_string(dropped) + (dropped == 1 ? " byte" : " bytes") +
           " dropped, the NUL included";
}

LineDecider::LineDecider(LineRules rules, RuleListener* listener)
    : rules(rules),
      listener(listener),
      tooLongEntry(dropEntry(LineFate::Drop::tooLong, rules.maxTextSize)),
      noMemoryEntry(dropEntry(LineFate::Drop::noMemory, rules.maxTextSize)) {
    // A line dropped for want of memory is logged without more of it.
    fate.log.reserve(4);
    fileFate.log.reserve(4);
}

namespace {

// Calls take with each line of text, the lines separated by LF, its offset and its number.
template <class Take>
void forEachLine(std::string_view text, Take take) {
    std::size_t number = 0;
    for (std::size_t at = 0; at <= text.size(); ++number) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        take(text.substr(at, end - at), at, number);
        at = end + 1;
    }
}

void clear(LineFate& fate) {
    fate.droppedAtNul = 0;
    fate.log.clear();
    fate.sent.clear();
    fate.actions.clear();
    fate.drop = LineFate::Drop::none;
    fate.promptKept = true;
}

}  // namespace

const LineFate& LineDecider::decide(std::string_view line, KeyHints keys, std::size_t alreadySent) {
    clear(fate);
    tagsAfterRead = false;
    this->alreadySent = alreadySent;
    try {
        return decideLine(line, keys);
    } catch (const std::bad_alloc&) {
        // What the line took is given back; the next line may fit.
        std::string().swap(text);
        written.clear();
        return dropped(fate, LineFate::Drop::noMemory);
    }
}

const LineFate& LineDecider::decideLine(std::string_view line, KeyHints keys) {
    // A NUL ends the line for everything that follows; the log says what it cost.
    const std::string_view received = line.substr(0, line.find('\0'));
    fate.received = received;
    fate.log.push_back({rules.logMark, received});
    fate.droppedAtNul = line.size() - received.size();
    if (fate.droppedAtNul > 0) {
        nulEntry = nulCutEntry(fate.droppedAtNul);
        fate.log.push_back({eventMark, nulEntry});
    }
    // No rule, action or tag can touch a line without keys: it goes on uncopied.
    if (!keys.rules || rules.rules.empty()) {
        send(fate, received, keys.answers);
        return fate;
    }
    return translate(received);
}

const LineFate& LineDecider::translate(std::string_view received) {
    text.assign(received);
    const RuleResult result = applyRules(rules.rules, text, rules.stringTagsPresent,
                                         rules.maxTextSize, listener, &written);
    if (result.tooLong) return dropped(fate, LineFate::Drop::tooLong);
    if (result.dropped) return dropped(fate, LineFate::Drop::emptied);
    if (text.empty()) {
        // The rules may have written an answer's key that the received line did not hold.
        send(fate, text, true);
        return fate;
    }
    namesBeforeTags.clear();
    tagsAfterRead = result.expandTags;
    tagSource = received;
    if (result.expandTags) {
        keepNamesBeforeTags();
        if (!expandStringTags(text, received, rules.maxTextSize, &written))
            return dropped(fate, LineFate::Drop::tooLong);
    }
    if (text.find_first_not_of('\n') == std::string::npos)
        return dropped(fate, LineFate::Drop::emptied);
    takeLines();
    return fate;
}

void LineDecider::keepNamesBeforeTags() {
    forEachLine(text, [&](std::string_view line, std::size_t at, std::size_t number) {
        const RequestedAction asked = requestedAction(line, at, written, rules.serverActions);
        if (asked && asked.action->argumentsBeforeTags)
            namesBeforeTags.emplace_back(number, asked.arguments);
    });
}

void LineDecider::takeLines() {
    // The tags' values come from the received line, which holds no LF: the lines kept
    // their numbers while the tags were filled in.
    auto names = namesBeforeTags.begin();
    forEachLine(text, [&](std::string_view line, std::size_t at, std::size_t number) {
        RequestedAction asked = requestedAction(line, at, written, rules.serverActions);
        if (!asked) {
            // Runs of LF separate lines, so empty lines in between are not sent.
            if (!line.empty()) send(fate, line, true);
            return;
        }
        if (names != namesBeforeTags.end() && names->first == number)
            asked.arguments = (names++)->second;
        fate.actions.push_back({fate.sent.size(), asked});
    });
}

const LineFate& LineDecider::decideFileText(std::string fileText) {
    clear(fileFate);
    fileFate.received = fate.received;
    this->fileText = std::move(fileText);
    try {
        if (tagsAfterRead && !expandStringTags(this->fileText, tagSource, rules.maxTextSize))
            return dropped(fileFate, LineFate::Drop::tooLong);
        sendLines(fileFate, this->fileText);
    } catch (const std::bad_alloc&) {
        std::string().swap(this->fileText);
        return dropped(fileFate, LineFate::Drop::noMemory);
    }
    return fileFate;
}

const LineFate& LineDecider::dropped(LineFate& into, LineFate::Drop drop) {
    into.sent.clear();
    into.actions.clear();
    into.drop = drop;
    if (drop == LineFate::Drop::tooLong) into.log.push_back({eventMark, tooLongEntry});
    if (drop == LineFate::Drop::noMemory) into.log.push_back({eventMark, noMemoryEntry});
    return into;
}

void LineDecider::sendLines(LineFate& into, std::string_view lines) {
    // Runs of LF separate lines, so empty lines in between are not sent.
    forEachLine(lines, [&](std::string_view line, std::size_t, std::size_t) {
        if (!line.empty()) send(into, line, true);
    });
}

void LineDecider::send(LineFate& into, std::string_view line, bool answersMayMatch) {
    const std::string* answer =
        answersMayMatch && !rules.answers.empty() ? rules.answers.find(line) : nullptr;
    if (answer != nullptr) {
        into.sent.push_back({true, *answer});
    } else {
        // What went on is the start of the received line, which a NUL ends.
        const std::string_view passed =
            into.received.substr(0, std::min(std::exchange(alreadySent, 0), into.received.size()));
        if (line.starts_with(passed)) {
            line.remove_prefix(passed.size());
        } else {
            into.promptKept = false;
        }
        into.sent.push_back({false, line});
    }
}

}  // namespace varimux
