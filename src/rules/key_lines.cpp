#include "rules/key_lines.h"

#include <cstring>

namespace varimux {

std::size_t lineEndAt(std::string_view text, std::size_t at) {
    const void* lf = std::memchr(text.data() + at, '\n', text.size() - at);
    return lf == nullptr ? text.size() : static_cast<const char*>(lf) - text.data();
}

void keyLinesByAutomaton(const KeyMatcher& matcher, std::string_view text,
                         std::vector<std::size_t>& lineEnds) {
    // Each walk starts at a line's start and ends at the first key end, so no line is
    // walked much more than once whatever the keys.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t keyEnd = matcher.firstKeyEnd(text.substr(start));
        if (keyEnd == std::string_view::npos) return;
        const std::size_t last = start + keyEnd - 1;
        const void* lf = std::memchr(text.data() + start, '\n', last - start);
        if (lf == nullptr) {
            const std::size_t lineEnd = lineEndAt(text, last);
            lineEnds.push_back(lineEnd);
            start = lineEnd + 1;
        } else {
            // The key ends in a later line: no key ends in the lines before it, and the
            // line it ends in may hold a key of its own.
            start = text.rfind('\n', last - 1) + 1;
        }
    }
}

}  // namespace varimux
