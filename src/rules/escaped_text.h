#pragma once

#include <string>
#include <string_view>

namespace varimux {

// text as the file's escapes would write it, so that a person sees every byte: control
// bytes, a backslash, bytes that are no UTF-8 and the characters that show as nothing or
// as a blank (a no-break space, a zero-width space) are escaped.
std::string escaped(std::string_view text);

}  // namespace varimux
