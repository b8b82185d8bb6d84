#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/key_scanner_factory.h"
#include "rules/rule_application.h"
#include "rules/translation_table.h"

namespace varimux::testing {

using RulePairs = std::vector<std::pair<std::string, std::string>>;

// Scanners with Hyperscan wherever it is at hand, whatever the keys, where a run would
// choose by their number: for comparing the engines on every table.
inline KeyScannerFactory hyperscanWherever() {
    return [](const KeyMatcher& matcher) {
        return std::make_unique<KeyScanner>(matcher, loadedHyperscan());
    };
}

// A sealed table has the key scanner that lets lines and reads skip the rules, Hyperscan's
// wherever it is at hand; an unsealed one walks every line through them.
inline TranslationTable tableOf(const RulePairs& pairs, bool sealed) {
    TranslationTable table;
    for (const auto& [key, replacement] : pairs) {
        table.add(key, replacement);
    }
    if (sealed) table.seal(hyperscanWherever());
    return table;
}

// The offset just past the key occurrence that ends first, by plain find; npos when none.
inline std::size_t plainFirstKeyEnd(const TranslationTable& table, std::string_view text) {
    std::size_t first = std::string_view::npos;
    for (const auto& [key, replacement] : table) {
        // A key's first occurrence is also its first to end.
        const std::size_t found = key.empty() ? std::string_view::npos : text.find(key);
        if (found != std::string_view::npos) first = std::min(first, found + key.size());
    }
    return first;
}

// Every rule in key order, each searched with plain find: the behaviour applyRules must
// reproduce byte for byte, at a cost that grows with the number of rules. written, when
// given, is set to one mark per byte of the result: true where a replacement wrote it.
inline RuleResult applyRulesPlainMarked(const TranslationTable& table, std::string& text,
                                        bool stringTagsPresent, std::vector<bool>* written) {
    RuleResult result;
    if (written != nullptr) written->assign(text.size(), false);
    for (const auto& [key, replacement] : table) {
        if (key.empty()) {
            continue;  // would be found at every position and never end
        }
        for (std::size_t p = text.find(key); p != std::string::npos;
             p = text.find(key, p + replacement.size())) {
            if (stringTagsPresent && replacement.find("<string") != std::string::npos) {
                text = replacement;
                if (written != nullptr) written->assign(text.size(), true);
                result.expandTags = true;
                break;
            }
            text.replace(p, key.size(), replacement);
            if (written != nullptr) {
                const auto at = written->begin() + static_cast<std::ptrdiff_t>(p);
                written->insert(written->erase(at, at + static_cast<std::ptrdiff_t>(key.size())),
                                replacement.size(), true);
            }
            if (text.empty()) {
                result.dropped = true;
                return result;
            }
        }
    }
    return result;
}

// One mark per byte of a text of that size, true where a replacement wrote it, as
// applyRulesPlainMarked gives them; nothing when the spans are out of order, empty,
// touching (they are merged as they are added) or outside the text.
inline std::optional<std::vector<bool>> marksOf(const RuleWritten& written, std::size_t size) {
    std::vector<bool> marks(size, false);
    std::size_t end = 0;
    for (const RuleWritten::Span& span : written.all()) {
        if ((end != 0 && span.begin <= end) || span.begin >= span.end || span.end > size)
            return std::nullopt;
        std::fill(marks.begin() + static_cast<std::ptrdiff_t>(span.begin),
                  marks.begin() + static_cast<std::ptrdiff_t>(span.end), true);
        end = span.end;
    }
    return marks;
}

inline RuleResult applyRulesPlain(const TranslationTable& table, std::string& text,
                                  bool stringTagsPresent) {
    return applyRulesPlainMarked(table, text, stringTagsPresent, nullptr);
}

}  // namespace varimux::testing
