#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varimux {

// A word of a replacement written as a tag or an action word ("<strin>", "<readfiel>")
// that is neither, yet so close to one that it is most likely a slip: it would be sent as
// the text it is.
struct TagSlip {
    std::string word;
    std::string_view meant;  // the tag or action word it is closest to
};

// Each such word of replacement, in order. The action words are the program's, handed
// down, as the rules know none of their own.
std::vector<TagSlip> tagSlips(std::string_view replacement,
                              std::span<const std::string_view> actionWords);

}  // namespace varimux
