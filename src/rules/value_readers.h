#pragma once

#include <string>
#include <string_view>

namespace varimux {

// Decodes backslash escapes of a NUL-terminated buffer in place; returns the buffer.
char* decodeEscapes(char* buffer);

// A value of the file as it is used: text (already trimmed) with its escapes decoded, up
// to the NUL that an escape such as \0 produces, where the value ends.
struct DecodedValue {
    std::string text;
    bool endedAtNul = false;  // bytes after that NUL were dropped
};
DecodedValue decodeValue(std::string_view text);

bool parseBool(std::string_view text);

// True for the words parseBool reads as their plain meaning (true, false, yes, no, y, n, on,
// off, 1, 0); any other text is still read, but hardly as its writer meant.
bool isKnownTruthWord(std::string_view text);

}  // namespace varimux
