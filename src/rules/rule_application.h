#pragma once

#include <string>
#include <string_view>

#include "rules/translation_table.h"

namespace varimux {

struct RuleResult {
    bool dropped = false;     // a replacement emptied the text: nothing is sent
    bool expandTags = false;  // a string-tag rule matched: run expandStringTags
};

// Applies the table's rules to text in key order. stringTagsPresent is the loader's flag:
// only then can a replacement holding "<string" take over the whole text.
RuleResult applyRules(const TranslationTable& table, std::string& text, bool stringTagsPresent);

// Fills "<string>" and "<string1>".."<string9>" from the line as it was received: the
// tags the text holds, not those the values bring in.
void expandStringTags(std::string& text, std::string_view receivedLine);

}  // namespace varimux
