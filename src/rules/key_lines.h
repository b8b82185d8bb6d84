#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "rules/key_matcher.h"

namespace varimux {

// The lines of a text that hold a key, each named by the offset of the LF that ends it
// (text.size() for a last line without one): what a key scanner hands each line of a read.
// Appended to lineEnds in order, each once. Every line that holds a key is marked; a key
// holding LF may also mark a line that does not hold it, which only sends that line to
// the rules for nothing.
void keyLinesByAutomaton(const KeyMatcher& matcher, std::string_view text,
                         std::vector<std::size_t>& lineEnds);

// The end of the line holding the byte at `at`: the offset of its LF, or text.size().
std::size_t lineEndAt(std::string_view text, std::size_t at);

}  // namespace varimux
