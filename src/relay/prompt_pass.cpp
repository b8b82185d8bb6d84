/*
 * Decides whether the start of an unfinished line may go out before its end. The line is held back
 * if it is made only of delimiter bytes, if a rule key occurs in it, if an end of it could begin a
 * key, if a string-tag rule could take it over, or if an answer key begins with it.
 */
#include "relay/prompt_pass.h"

#include <algorithm>

#include "rules/key_scanner.h"
#include "rules/rule_application.h"
#include "rules/text_utils.h"

namespace varimux {

namespace {

// With a scanner, the scanner decides. Otherwise each non-empty key is searched for directly, so
// the cost grows with the number of rules.
bool holdsKey(const TranslationTable& rules, std::string_view text) {
    if (const KeyScanner* scanner = rules.scanner()) return scanner->holdsKey(text);
    return std::any_of(rules.begin(), rules.end(), [text](const auto& pair) {
        return !pair.first.empty() && text.find(pair.first) != std::string_view::npos;
    });
}

// Some end of text is the beginning of the key, which goes on past it.
bool endBeginsKey(std::string_view text, std::string_view key) {
    // Callers pass only non-empty keys, so key.size() - 1 cannot wrap. A whole key in the text is
    // caught by holdsKey, so only shorter prefixes are tried here. Example: text "abc" and key
    // "cde" try "cd" (no match), then "c" (match), so the result is true.
    for (std::size_t length = std::min(key.size() - 1, text.size()); length > 0; --length) {
        if (text.ends_with(key.substr(0, length))) return true;
    }
    return false;
}

}  // namespace

bool promptMayPass(const TranslationTable& rules, const TranslationTable& answers,
                   bool stringTagsPresent, std::string_view text) {
    // Empty text, or text made only of delimiter bytes, never passes.
    if (text.find_first_not_of(defaultDelimiters) == std::string_view::npos) return false;
    if (holdsKey(rules, text)) return false;
    for (const auto& [key, replacement] : rules) {
        if (key.empty()) continue;
        if (endBeginsKey(text, key) || (stringTagsPresent && holdsTagMarker(replacement)))
            return false;
    }
    // If an answer's key could still grow from this text into the whole line, the line is held
    // back.
    return std::none_of(answers.begin(), answers.end(),
                        [text](const auto& pair) { return pair.first.starts_with(text); });
}

}  // namespace varimux
