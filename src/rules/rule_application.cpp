#include "rules/rule_application.h"

#include <array>
#include <optional>

#include "rules/key_matcher.h"
#include "rules/key_scanner.h"
#include "rules/text_rebuild.h"
#include "rules/text_utils.h"

namespace varimux {

namespace {

// Replaces every occurrence of key, left to right, never searching inserted text again.
// Since the search resumes behind each replacement, what it scans is always the untouched
// rest of the original text: the occurrences are those of one pass over the original, so
// they can be counted before a byte is written. False, with text unchanged, when the
// result would hold more than maxSize bytes. The marks of what rules wrote, when kept,
// follow the text.
bool replaceAll(std::string& text, std::string_view key, std::string_view replacement,
                std::size_t maxSize, RuleWritten* written) {
    // A one-byte key is found by memchr alone; a longer one compares after it as well.
    const auto find = [&](std::size_t from) {
        return key.size() == 1 ? text.find(key[0], from) : text.find(key, from);
    };
    std::size_t count = 0;
    for (std::size_t found = find(0); found != std::string::npos;
         found = find(found + key.size())) {
        ++count;
    }
    if (count == 0) return true;
    // A shrinking rule counts as growing by nothing, so a text already past the bound is
    // dropped by any rule that fires on it.
    const std::size_t growth =
        replacement.size() > key.size() ? replacement.size() - key.size() : 0;
    if (text.size() > maxSize || (growth != 0 && count > (maxSize - text.size()) / growth))
        return false;
    const std::size_t size = text.size() - count * key.size() + count * replacement.size();
    TextRebuild rebuilt(text, size, written);
    std::size_t copied = 0;
    for (std::size_t found = find(0); found != std::string::npos; found = find(copied)) {
        rebuilt.keep(copied, found);
        rebuilt.add(replacement, true);
        copied = found + key.size();
    }
    rebuilt.keep(copied, text.size());
    rebuilt.finish();
    return true;
}

constexpr std::string_view tagMarker = "<string";

struct Tag {
    std::size_t begin;
    std::size_t end;
    std::size_t index;  // 0 for "<string>", n for "<stringn>"
};

// The first tag that starts at or after from.
std::optional<Tag> nextTag(std::string_view text, std::size_t from) {
    for (std::size_t found = text.find(tagMarker, from); found != std::string::npos;
         found = text.find(tagMarker, found + tagMarker.size())) {
        const std::size_t after = found + tagMarker.size();
        if (after < text.size() && text[after] == '>') return Tag{found, after + 1, 0};
        if (after + 1 < text.size() && text[after] >= '1' && text[after] <= '9' &&
            text[after + 1] == '>') {
            return Tag{found, after + 2, static_cast<std::size_t>(text[after] - '0')};
        }
    }
    return std::nullopt;
}

}  // namespace

bool holdsTagMarker(std::string_view replacement) {
    return replacement.find(tagMarker) != std::string_view::npos;
}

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

    // Tags are looked for in the rules' text alone: a value put in is never searched again,
    // so text the peer sent is never taken for a tag, and the work grows with the result's
    // size. They are counted first, so the bound is checked before the result is written.
    if (text.find(tagMarker) == std::string::npos) return true;
    // The size of what comes before each tag's end, which only grows: counting stops as soon
    // as it passes the bound, or a line full of tags could count for long.
    std::size_t size = 0;
    std::size_t counted = 0;
    for (std::optional<Tag> tag = nextTag(text, 0); tag; tag = nextTag(text, tag->end)) {
        size += tag->begin - counted + values[tag->index].size();
        if (size > maxTextSize) return false;
        counted = tag->end;
    }
    size += text.size() - counted;
    // A text past the bound fails even when its markers begin no tag.
    if (size > maxTextSize) return false;
    if (counted == 0) return true;  // markers, but no tag
    TextRebuild rebuilt(text, size, written);
    std::size_t copied = 0;
    for (std::optional<Tag> tag = nextTag(text, 0); tag; tag = nextTag(text, tag->end)) {
        rebuilt.keep(copied, tag->begin);
        // The values are the peer's: they stay data, never the rules' words.
        rebuilt.add(values[tag->index], false);
        copied = tag->end;
    }
    rebuilt.keep(copied, text.size());
    rebuilt.finish();
    return true;
}

}  // namespace varimux
