#pragma once

#include <string_view>

#include "rules/translation_table.h"

namespace varimux {

// Whether the text so far of a line that has not ended (a prompt) may go on before the
// line ends: exactly when the translation of the whole line, whatever follows, begins with
// it unchanged and goes forward. That holds when no key of the rules occurs in it, no end
// of it begins a key (so no match can cross the point where it stops), no rule that takes
// over the whole text can apply (a string-tag rule, whose key may come later in the line),
// no answer's key begins with it (so the whole line cannot be answered back instead), and
// it holds a word of the peer's (so no action word a rule writes after it can stand first
// in the text). Whatever follows is then translated with the whole line when it ends.
bool promptMayPass(const TranslationTable& rules, const TranslationTable& answers,
                   bool stringTagsPresent, std::string_view text);

}  // namespace varimux
