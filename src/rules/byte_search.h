#pragma once

#include <cstddef>
#include <string_view>

namespace varimux {

// Searches for single bytes that the C library has no portable call for, at the speed of
// the processor's vector instructions: a read of a megabyte is searched on every read, and
// a loop over its bytes one by one would cost more than the rest of the relay.

// The offset of the last occurrence of byte in text, or npos.
std::size_t findLastByte(std::string_view text, char byte);

// The offset of the first byte of text that is either one, or npos.
std::size_t findEitherByte(std::string_view text, char one, char other);

}  // namespace varimux
