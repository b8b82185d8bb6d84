#include "rules/value_readers.h"

#include "rules/text_utils.h"

namespace varimux {

namespace {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

// The byte a single-character escape stands for, or 0 when c starts no such escape.
char simpleEscape(char c) {
    switch (c) {
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'v':
            return '\v';
        case 'f':
            return '\f';
        case 'b':
            return '\b';
        case 'a':
            return '\a';
        case '\\':
            return '\\';
        case '"':
            return '"';
        case '\'':
            return '\'';
        case '?':
            return '?';
        default:
            return '\0';
    }
}

// Decodes in place and gives the length of the decoded text, NULs produced included.
std::size_t decodedLength(char* buffer) {
    std::size_t in = 0;
    std::size_t out = 0;
    while (buffer[in] != '\0') {
        const char after = buffer[in] == '\\' ? buffer[in + 1] : '\0';
        if (after == '\0') {
            buffer[out++] = buffer[in++];
        } else if (const char byte = simpleEscape(after); byte != '\0') {
            buffer[out++] = byte;
            in += 2;
        } else if (after == 'x' && hexDigitValue(buffer[in + 2]) >= 0) {
            // Only the value modulo 256 is kept, so any run length stays well defined.
            unsigned value = 0;
            for (in += 2; hexDigitValue(buffer[in]) >= 0; ++in) {
                value = (value * 16 + hexDigitValue(buffer[in])) & 0xFF;
            }
            buffer[out++] = static_cast<char>(value);
        } else if (isOctalDigit(after)) {
            unsigned value = 0;
            for (in += 1; isOctalDigit(buffer[in]); ++in) {
                value = (value * 8 + (buffer[in] - '0')) & 0xFF;
            }
            buffer[out++] = static_cast<char>(value);
        } else {
            // Not an escape: the backslash stays and the next byte is read as usual.
            buffer[out++] = buffer[in++];
        }
    }
    buffer[out] = '\0';
    return out;
}

}  // namespace

char* decodeEscapes(char* buffer) {
    decodedLength(buffer);
    return buffer;
}

DecodedValue decodeValue(std::string_view text) {
    std::string buffer(text.substr(0, text.find('\0')));
    buffer.resize(decodedLength(buffer.data()));
    const std::size_t nul = buffer.find('\0');
    const bool endedAtNul = nul != std::string::npos;
    if (endedAtNul) buffer.resize(nul);
    return {std::move(buffer), endedAtNul};
}

bool parseBool(std::string_view text) {
    if (text.empty()) return false;
    // Before the first-letter rules, which read every word of a 'y' or 'n' as false.
    for (std::string_view word : {"yes", "y"}) {
        if (equalsIgnoringCase(text, word)) return true;
    }
    const char first = text.front();
    if (first == 't' || first == 'T') return true;
    if (first == 'f' || first == 'F') return false;
    if (equalsIgnoringCase(text, "on")) return true;
    if (first >= '0' && first <= '9') return first != '0';
    return false;
}

bool isKnownTruthWord(std::string_view text) {
    for (std::string_view word : {"true", "false", "yes", "no", "y", "n", "on", "off", "1", "0"}) {
        if (equalsIgnoringCase(text, word)) return true;
    }
    return false;
}

}  // namespace varimux
