#include "rules/tag_words.h"

#include <array>
#include <vector>

#include "rules/nearest_word.h"
#include "rules/text_utils.h"

namespace varimux {

namespace {

// The string tags are read as written, the action words in any letter case.
constexpr std::array<std::string_view, 14> knownWords = {
    "<string>",  "<string1>", "<string2>", "<string3>",  "<string4>", "<string5>", "<string6>",
    "<string7>", "<string8>", "<string9>", "<readfile>", "<copy>",    "<stop>",    "<start>"};
constexpr std::size_t firstActionWord = 10;

bool isWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// As the rules read them: the string tags as written, the action words in any letter case.
bool isKnown(std::string_view word) {
    for (std::size_t i = 0; i < knownWords.size(); ++i) {
        if (i < firstActionWord ? word == knownWords[i] : equalsIgnoringCase(word, knownWords[i]))
            return true;
    }
    return false;
}

}  // namespace

std::vector<TagSlip> tagSlips(std::string_view replacement) {
    std::vector<TagSlip> slips;
    for (std::size_t open = replacement.find('<'); open != std::string_view::npos;
         open = replacement.find('<', open + 1)) {
        std::size_t close = open + 1;
        while (close < replacement.size() && isWordByte(replacement[close]))
            ++close;
        if (close == open + 1 || close == replacement.size() || replacement[close] != '>') continue;
        const std::string_view word = replacement.substr(open, close + 1 - open);
        if (isKnown(word)) continue;
        const std::string_view meant = nearestWord(word, knownWords);
        if (!meant.empty()) slips.push_back({std::string(word), meant});
    }
    return slips;
}

}  // namespace varimux
