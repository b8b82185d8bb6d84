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

// One mark per byte of a text: 0 where the peer's byte stands, else the number of the
// replacement that wrote it. Replacements are numbered in the order their first bytes
// stand in the text, so marks numbered in different ways compare equal.
using ByteMarks = std::vector<std::size_t>;

inline ByteMarks renumbered(const ByteMarks& marks) {
    std::vector<std::pair<std::size_t, std::size_t>> seen;  // old number, new number
    ByteMarks result;
    result.reserve(marks.size());
    for (const std::size_t mark : marks) {
        if (mark == 0) {
            result.push_back(0);
            continue;
        }
        auto known = std::find_if(seen.begin(), seen.end(),
                                  [mark](const auto& pair) { return pair.first == mark; });
        if (known == seen.end()) known = seen.insert(seen.end(), {mark, seen.size() + 1});
        result.push_back(known->second);
    }
    return result;
}

// Every rule in key order, each searched with plain find: the behaviour applyRules must
// reproduce byte for byte, at a cost that grows with the number of rules. written, when
// given, is set to the marks of the result: which replacement wrote each byte.
inline RuleResult applyRulesPlainMarked(const TranslationTable& table, std::string& text,
                                        bool stringTagsPresent, ByteMarks* written) {
    RuleResult result;
    std::size_t replacements = 0;
    if (written != nullptr) written->assign(text.size(), 0);
    const auto finish = [&] {
        if (written != nullptr) *written = renumbered(*written);
        return result;
    };
    for (const auto& [key, replacement] : table) {
        if (key.empty()) {
            continue;  // would be found at every position and never end
        }
        for (std::size_t p = text.find(key); p != std::string::npos;
             p = text.find(key, p + replacement.size())) {
            ++replacements;
            if (stringTagsPresent && replacement.find("<string") != std::string::npos) {
                text = replacement;
                if (written != nullptr) written->assign(text.size(), replacements);
                result.expandTags = true;
                break;
            }
            text.replace(p, key.size(), replacement);
            if (written != nullptr) {
                const auto at = written->begin() + static_cast<std::ptrdiff_t>(p);
                written->insert(written->erase(at, at + static_cast<std::ptrdiff_t>(key.size())),
                                replacement.size(), replacements);
            }
            if (text.empty()) {
                result.dropped = true;
                return finish();
            }
        }
    }
    return finish();
}

// The marks of a text of that size as applyRulesPlainMarked gives them; nothing when the
// spans are out of order, empty, outside the text, or touching pieces of one replacement
// (they are merged as they are added).
inline std::optional<ByteMarks> marksOf(const RuleWritten& written, std::size_t size) {
    ByteMarks marks(size, 0);
    const RuleWritten::Span* last = nullptr;
    for (const RuleWritten::Span& span : written.all()) {
        if ((last != nullptr &&
             (span.begin < last->end ||
              (span.begin == last->end && span.replacement == last->replacement))) ||
            span.begin >= span.end || span.end > size)
            return std::nullopt;
        std::fill(marks.begin() + static_cast<std::ptrdiff_t>(span.begin),
                  marks.begin() + static_cast<std::ptrdiff_t>(span.end), span.replacement);
        last = &span;
    }
    return renumbered(marks);
}

inline RuleResult applyRulesPlain(const TranslationTable& table, std::string& text,
                                  bool stringTagsPresent) {
    return applyRulesPlainMarked(table, text, stringTagsPresent, nullptr);
}

}  // namespace varimux::testing
