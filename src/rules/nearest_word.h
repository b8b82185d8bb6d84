#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace varimux {

// The fewest bytes to insert, delete or change to turn a into b, letter case aside.
std::size_t editDistance(std::string_view a, std::string_view b);

// A word at most this many edits from a known one is taken for a slip of it; farther, for a
// word of its own ("<b>", "<html>" beside the tags).
inline constexpr std::size_t mostSlippedBytes = 2;

// The word of known closest to word when it is close enough to be a slip of it, so a
// person most likely meant it; empty otherwise. Of two as close, the first.
std::string_view nearestWord(std::string_view word, std::span<const std::string_view> known);

}  // namespace varimux
