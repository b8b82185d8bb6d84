#pragma once

#include <string_view>

namespace varimux {

// Decodes backslash escapes of a NUL-terminated buffer in place; returns the buffer.
char* decodeEscapes(char* buffer);

bool parseBool(std::string_view text);

// True for the words parseBool reads as their plain meaning (true, false, yes, no, y, n, on,
// off, 1, 0); any other text is still read, but hardly as its writer meant.
bool isKnownTruthWord(std::string_view text);

}  // namespace varimux
