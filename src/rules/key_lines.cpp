/*
 * Finds a line's end by one memchr for LF from the given offset, else the text's end.
 */
#include "rules/key_lines.h"

namespace varimux {

std::size_t lineEndAt(std::string_view text, std::size_t at) {
    const void* lf = std::memchr(text.data() + at, '\n', text.size() - at);
    return lf == nullptr ? text.size() : static_cast<const char*>(lf) - text.data();
}

}  // namespace varimux
