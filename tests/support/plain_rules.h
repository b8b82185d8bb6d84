#pragma once

#include <string>

#include "rules/rule_application.h"
#include "rules/translation_table.h"

namespace varimux::testing {

// Every rule in key order, each searched with plain find: the behaviour applyRules must
// reproduce byte for byte, at a cost that grows with the number of rules.
inline RuleResult applyRulesPlain(const TranslationTable& table, std::string& text,
                                  bool stringTagsPresent) {
    RuleResult result;
    for (const auto& [key, replacement] : table) {
        if (key.empty()) {
            continue;  // would be found at every position and never end
        }
        for (std::size_t p = text.find(key); p != std::string::npos;
             p = text.find(key, p + replacement.size())) {
            if (stringTagsPresent && replacement.find("<string") != std::string::npos) {
                text = replacement;
                result.expandTags = true;
                break;
            }
            text.replace(p, key.size(), replacement);
            if (text.empty()) {
                result.dropped = true;
                return result;
            }
        }
    }
    return result;
}

}  // namespace varimux::testing
