/*
 * Warns about words in a replacement that look like tags but are neither a string tag nor an
 * action word, though within mostSlippedBytes edits of one. tagSlips finds each "<word>" span,
 * isKnown passes over exact matches, and nearestWord names the word most likely meant.
 */
#include "rules/tag_words.h"

#include <algorithm>
#include <array>
#include <vector>

#include "rules/nearest_word.h"
#include "rules/text_utils.h"

namespace varimux {

namespace {

// The string tags, read as written; the action words are handed down.
constexpr std::array<std::string_view, 10> stringTags = {
    "<string>",  "<string1>", "<string2>", "<string3>", "<string4>",
    "<string5>", "<string6>", "<string7>", "<string8>", "<string9>"};

bool isWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// As the rules read them: the string tags as written, the action words in any letter case.
bool isKnown(std::string_view word, std::span<const std::string_view> actionWords) {
    return std::find(stringTags.begin(), stringTags.end(), word) != stringTags.end() ||
           std::any_of(actionWords.begin(), actionWords.end(), [word](std::string_view action) {
               return equalsIgnoringCase(word, action);
           });
}

}  // namespace

std::vector<TagSlip> tagSlips(std::string_view replacement,
                              std::span<const std::string_view> actionWords) {
    std::vector<TagSlip> slips;
    // The candidates for nearestWord are the ten string tags followed by the action words. When
    // two are equally near, the string tag wins, being first.
    std::vector<std::string_view> knownWords(stringTags.begin(), stringTags.end());
    knownWords.insert(knownWords.end(), actionWords.begin(), actionWords.end());
    for (std::size_t open = replacement.find('<'); open != std::string_view::npos;
         open = replacement.find('<', open + 1)) {
        std::size_t close = open + 1;
        while (close < replacement.size() && isWordByte(replacement[close]))
            ++close;
        // Only a '<', one or more letters or digits, and a '>' directly after them count as a
        // word. "<a b>" and "<>" are passed over, and the search for the next '<' resumes just
        // after this one.
        if (close == open + 1 || close == replacement.size() || replacement[close] != '>') continue;
        const std::string_view word = replacement.substr(open, close + 1 - open);
        if (isKnown(word, actionWords)) continue;
        const std::string_view meant = nearestWord(word, knownWords);
        // nearestWord ignores case, but isKnown reads the string tags exactly as written. So
        // "<STRING>" is reported as a slip for "<string>".
        if (!meant.empty()) slips.push_back({std::string(word), meant});
    }
    return slips;
}

}  // namespace varimux
