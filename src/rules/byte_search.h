#pragma once

#include <cstddef>
#include <string_view>

namespace varimux {

// The offset of the last occurrence of byte in text, or npos: what memrchr gives where the
// C library has it, at the speed of the processor's vector instructions, since a read of a
// megabyte may be searched back to its start.
std::size_t findLastByte(std::string_view text, char byte);

}  // namespace varimux
