#include "rules/rule_application.h"

#include <array>
#include <optional>

#include "rules/key_matcher.h"
#include "rules/key_scanner.h"
#include "rules/text_utils.h"

namespace varimux {

namespace {

// Replaces every occurrence of key, left to right, never searching inserted text again.
// Since the search resumes behind each replacement, what it scans is always the untouched
// rest of the original text, so one pass over the original gives the same result.
// False, with text unchanged, when the result would hold more than maxSize bytes. The
// marks of what rules wrote, when kept, follow the text.
bool replaceAll(std::string& text, std::string_view key, std::string_view replacement,
                std::size_t maxSize, RuleWritten* written) {
    std::size_t found = text.find(key);
    if (found == std::string::npos) return true;
    // Each replacement adds this much; only a growing text can pass the bound.
    const std::size_t growth =
        replacement.size() > key.size() ? replacement.size() - key.size() : 0;
    std::string result;
    std::optional<RuleWrittenCopier> marks;
    if (written != nullptr) marks.emplace(*written);
    std::size_t copied = 0;
    std::size_t size = text.size();
    for (; found != std::string::npos; found = text.find(key, copied)) {
        size += growth;
        if (size > maxSize) return false;
        if (marks) {
            marks->copy(copied, found, result.size());
            marks->written(result.size() + (found - copied),
                           result.size() + (found - copied) + replacement.size());
        }
        result.append(text, copied, found - copied);
        result.append(replacement);
        copied = found + key.size();
    }
    if (marks) {
        marks->copy(copied, text.size(), result.size());
        marks->finish();
    }
    result.append(text, copied);
    text.swap(result);
    return true;
}

}  // namespace

RuleResult applyRules(const TranslationTable& table, std::string& text, bool stringTagsPresent,
                      std::size_t maxTextSize, RuleListener* listener, RuleWritten* written) {
    RuleResult result;
    if (written != nullptr) written->clear();
    if (table.empty()) return result;
    if (const KeyScanner* scanner = table.scanner(); scanner && scanner->provesKeyless(text))
        return result;
    const KeyMatcher* matcher = table.matcher();
    std::optional<KeyMatcher> unsealedIndex;
    if (matcher == nullptr) matcher = &unsealedIndex.emplace(table);

    // A rule whose key does not occur leaves the text as it is, so only rules found in the
    // current text are applied; every change can bring in or remove keys of later rules,
    // hence the search again after each applied rule.
    for (std::size_t number = matcher->firstOccurringRule(text, 0); number < matcher->ruleCount();
         number = matcher->firstOccurringRule(text, number + 1)) {
        const KeyMatcher::Rule& rule = matcher->rule(number);
        if (listener != nullptr) listener->ruleFired(rule.key, rule.replacement);
        if (stringTagsPresent && rule.holdsTagMarker) {
            text = rule.replacement;
            if (written != nullptr) {
                written->clear();
                written->add(0, text.size());
            }
            result.expandTags = true;
            continue;
        }
        if (!replaceAll(text, rule.key, rule.replacement, maxTextSize, written)) {
            result.dropped = result.tooLong = true;
            return result;
        }
        if (text.empty()) {
            result.dropped = true;
            return result;
        }
    }
    return result;
}

bool expandStringTags(std::string& text, std::string_view receivedLine, std::size_t maxTextSize,
                      RuleWritten* written) {
    static constexpr std::string_view marker = "<string";
    static constexpr std::size_t tagCount = 10;

    // The received line counts only up to its first NUL, as the reader's C string did.
    receivedLine = receivedLine.substr(0, receivedLine.find('\0'));
    std::array<std::string_view, tagCount> values;
    values[0] = receivedLine;
    std::string_view rest = receivedLine;
    for (std::size_t n = 1; n < tagCount; ++n) {
        std::size_t start = rest.find_first_not_of(defaultDelimiters);
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        values[n] = rest.substr(0, rest.find_first_of(defaultDelimiters));
        rest.remove_prefix(values[n].size());
    }

    // One pass over the rules' text: a value put in is never searched again, so text the
    // peer sent is never taken for a tag, and the work grows with the result's size.
    std::size_t found = text.find(marker);
    if (found == std::string::npos) return true;
    std::string result;
    std::optional<RuleWrittenCopier> marks;
    if (written != nullptr) marks.emplace(*written);
    std::size_t copied = 0;
    for (; found != std::string::npos; found = text.find(marker, found)) {
        std::size_t after = found + marker.size();
        std::optional<std::size_t> index;
        if (after < text.size() && text[after] == '>') {
            index = 0;
        } else if (after + 1 < text.size() && text[after] >= '1' && text[after] <= '9' &&
                   text[after + 1] == '>') {
            index = static_cast<std::size_t>(text[after] - '0');
        }
        if (!index) {
            found = after;
            continue;
        }
        // The values are the peer's: they stay data, never the rules' words.
        if (marks) marks->copy(copied, found, result.size());
        result.append(text, copied, found - copied);
        result.append(values[*index]);
        copied = after + (*index == 0 ? 1 : 2);
        found = copied;
        // What is built so far is never taken back, so it may not pass the bound either.
        if (result.size() > maxTextSize) return false;
    }
    if (result.size() + (text.size() - copied) > maxTextSize) return false;
    if (marks) {
        marks->copy(copied, text.size(), result.size());
        marks->finish();
    }
    result.append(text, copied);
    text.swap(result);
    return true;
}

}  // namespace varimux
