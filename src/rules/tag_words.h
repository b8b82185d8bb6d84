#pragma once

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

// Each such word of replacement, in order.
std::vector<TagSlip> tagSlips(std::string_view replacement);

}  // namespace varimux
