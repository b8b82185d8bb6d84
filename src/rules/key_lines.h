#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "rules/byte_search.h"
#include "rules/key_matcher.h"

namespace varimux {

// The end of the line holding the byte at `at`: the offset of its LF, or text.size().
std::size_t lineEndAt(std::string_view text, std::size_t at);

// The lines of a text that hold a key, each named by the offset of the LF that ends it
// (text.size() for a last line without one): what a key scanner hands each line of a read.
// Appended to lineEnds in order, each once. firstKeyEnd(rest) gives the offset just past
// the key occurrence that ends first in rest, or npos. Every line that holds a key is
// marked; a key holding LF may also mark a line that does not hold it, which only sends
// that line to the rules for nothing.
template <typename FirstKeyEnd>
void keyLinesByFirstEnds(std::string_view text, FirstKeyEnd&& firstKeyEnd,
                         std::vector<std::size_t>& lineEnds) {
    // Each search starts at a line's start and ends at the first key end, so no line is
    // searched much more than once whatever the keys, and a text where keys are rare costs
    // about one search of it.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t keyEnd = firstKeyEnd(text.substr(start));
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
            start += findLastByte(text.substr(start, last - start), '\n') + 1;
        }
    }
}

inline void keyLinesByAutomaton(const KeyMatcher& matcher, std::string_view text,
                                std::vector<std::size_t>& lineEnds) {
    keyLinesByFirstEnds(
        text, [&matcher](std::string_view rest) { return matcher.firstKeyEnd(rest); }, lineEnds);
}

}  // namespace varimux
