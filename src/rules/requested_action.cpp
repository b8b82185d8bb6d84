/*
 * Recognises the action a translated line asks for. The one-argument form looks at the first token
 * or at the whole text. The two-argument form runs it, then turns down any action whose word was
 * not written by a rule.
 */
#include "rules/requested_action.h"

#include "rules/text_utils.h"

namespace varimux {

RequestedAction requestedAction(std::string_view text) {
    // Every line is asked, so the first token is looked at in place, never copied.
    std::size_t start = text.find_first_not_of(defaultDelimiters);
    if (start == std::string_view::npos || text[start] != '<') return {};
    // With no delimiter after the word the search gives npos, and min turns that into the text's
    // end. A line that is only "<copy>" therefore yields an empty rest.
    std::size_t end = std::min(text.find_first_of(defaultDelimiters, start), text.size());
    std::string_view word = text.substr(start, end - start);
    std::string_view rest = text.substr(end);
    if (equalsIgnoringCase(word, "<readfile>")) return {ActionKind::readFile, word, rest};
    if (equalsIgnoringCase(word, "<copy>")) return {ActionKind::copyFile, word, rest};
    if (equalsIgnoringCase(text, "<stop>")) return {ActionKind::stopServer, text, {}};
    if (equalsIgnoringCase(text, "<start>")) return {ActionKind::startServer, text, {}};
    return {};
}

RequestedAction requestedAction(std::string_view text, const RuleWritten& written) {
    if (written.none()) return {};
    RequestedAction action = requestedAction(text);
    if (action.kind == ActionKind::none) return action;
    // word is a view into text, so the pointer difference is its offset there.
    const std::size_t begin = static_cast<std::size_t>(action.word.data() - text.data());
    if (!written.covers(begin, begin + action.word.size())) return {};
    return action;
}

}  // namespace varimux
