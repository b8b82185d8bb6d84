/*
 * Looks at a line's first token in place; the second form also demands that a single replacement
 * wrote every byte of that word.
 */
#include "rules/action_word.h"

#include <algorithm>

#include "rules/text_utils.h"

namespace varimux {

ActionWord actionWord(std::string_view line) {
    // Every line is asked, so the first token is looked at in place, never copied.
    const std::size_t start = line.find_first_not_of(defaultDelimiters);
    if (start == std::string_view::npos || line[start] != '<') return {};
    // With no delimiter after the token, npos becomes line.size().
    const std::size_t end = std::min(line.find_first_of(defaultDelimiters, start), line.size());
    return {.word = line.substr(start, end - start),
            .arguments = line.substr(end),
            .wholeLine = start == 0 && end == line.size()};
}

ActionWord actionWord(std::string_view line, std::size_t at, const RuleWritten& written) {
    if (written.none()) return {};
    const ActionWord found = actionWord(line);
    if (!found.found()) return found;
    // The word views into line, so its pointer offset plus at places it in the marked text.
    const std::size_t begin = at + static_cast<std::size_t>(found.word.data() - line.data());
    if (!written.oneReplacementWrote(begin, begin + found.word.size())) return {};
    return found;
}

}  // namespace varimux
