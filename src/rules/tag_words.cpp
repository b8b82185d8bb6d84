#include "rules/tag_words.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace varimux {

namespace {

// The string tags, read as written; the action words are handed down.
constexpr std::array<std::string_view, 10> stringTags = {
    "<string>",  "<string1>", "<string2>", "<string3>", "<string4>",
    "<string5>", "<string6>", "<string7>", "<string8>", "<string9>"};

// A word closer than this to a known one is taken for a slip; farther, for text of its own
// ("<b>", "<html>").
constexpr std::size_t mostSlippedBytes = 2;

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The fewest bytes to insert, delete or change to turn a into b, letter case aside.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t change = diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1);
            row[j] = std::min({change, above + 1, row[j - 1] + 1});
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool isWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// As the rules read them: the string tags as written, the action words in any letter case.
bool isKnown(std::string_view word, std::span<const std::string_view> actionWords) {
    return std::find(stringTags.begin(), stringTags.end(), word) != stringTags.end() ||
           std::any_of(actionWords.begin(), actionWords.end(),
                       [word](std::string_view action) { return editDistance(word, action) == 0; });
}

// The known word closest to word, when it is close enough to have been meant.
std::string_view closestKnown(std::string_view word,
                              std::span<const std::string_view> actionWords) {
    std::string_view closest;
    std::size_t fewest = mostSlippedBytes + 1;
    const auto compare = [&](std::string_view known) {
        const std::size_t distance = editDistance(word, known);
        if (distance < fewest) {
            fewest = distance;
            closest = known;
        }
    };
    std::for_each(stringTags.begin(), stringTags.end(), compare);
    std::for_each(actionWords.begin(), actionWords.end(), compare);
    return closest;
}

}  // namespace

std::vector<TagSlip> tagSlips(std::string_view replacement,
                              std::span<const std::string_view> actionWords) {
    std::vector<TagSlip> slips;
    for (std::size_t open = replacement.find('<'); open != std::string_view::npos;
         open = replacement.find('<', open + 1)) {
        std::size_t close = open + 1;
        while (close < replacement.size() && isWordByte(replacement[close]))
            ++close;
        if (close == open + 1 || close == replacement.size() || replacement[close] != '>') continue;
        const std::string_view word = replacement.substr(open, close + 1 - open);
        if (isKnown(word, actionWords)) continue;
        const std::string_view meant = closestKnown(word, actionWords);
        if (!meant.empty()) slips.push_back({std::string(word), meant});
    }
    return slips;
}

}  // namespace varimux
