#pragma once

#include <cstddef>
#include <string_view>

#include "rules/rule_written.h"

namespace varimux {

// The word with which a line of a translated text may ask for an action: the line's first
// token when it begins with "<", and what follows that token on the line. Which words ask
// for which actions, and in which form, is the relay's table of actions.
struct ActionWord {
    std::string_view word;       // empty: the line has no such word
    std::string_view arguments;  // the rest of the line after the word, blanks and all
    bool wholeLine = false;      // the word is the whole line, with nothing around it

    bool found() const { return !word.empty(); }
};

// The word of one line of a text, which holds no LF: a file name or any other argument
// ends where its line ends.
ActionWord actionWord(std::string_view line);

// The same, when one replacement wrote every byte of the word; line stands at `at` in the
// text that written marks. A word that the peer wrote, wholly or in part, or that several
// replacements put together, is no word, however the rules carried it.
ActionWord actionWord(std::string_view line, std::size_t at, const RuleWritten& written);

}  // namespace varimux
