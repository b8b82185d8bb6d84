#pragma once

#include <bitset>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varimux::platform {

// How a terminal in canonical mode takes in the bytes written to it, as far as the
// feeding of them depends on it.
struct CanonicalInput {
    // Every byte that does something instead of being read: erase, end of file, a signal.
    std::bitset<256> special;
    // The byte that makes the next one plain data (VLNEXT); none: nothing can be quoted.
    std::optional<char> quote;
    // The end-of-file byte (VEOF): after a part of a line, it hands that part to the
    // reader and goes itself; at a line's start it is the end of the input.
    std::optional<char> push;
};

// A canonical terminal holds at most 4095 bytes of a line and drops the rest, so a longer
// line is handed on in parts of at most this size.
inline constexpr std::size_t longestHeldPart = 2048;

// The bytes to write so that the reader reads the given bytes exactly: each special byte
// quoted, a line handed on in parts no longer than longestHeldPart, and the part of a line
// after the last LF handed on at once, as a pipe would, so the terminal holds none of it.
std::string feedCanonical(std::string_view bytes, const CanonicalInput& input);

// The bytes that end the input after what was fed: the end of file, after a hand-on of
// the part of a line the terminal may hold when a write was cut short.
std::string endCanonical(const CanonicalInput& input, bool writeCut);

}  // namespace varimux::platform
