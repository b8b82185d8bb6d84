#include "rules/escaped_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace varimux {

namespace {

// The characters that show as nothing or as a blank though they are no blank: C1 controls,
// the no-break spaces, soft hyphen, the typographic spaces and joiners, direction marks,
// the byte order mark.
constexpr std::array<std::pair<char32_t, char32_t>, 13> unseenCharacters = {{
    {0x80, 0xA0},
    {0xAD, 0xAD},
    {0x34F, 0x34F},
    {0x61C, 0x61C},
    {0x115F, 0x1160},
    {0x1680, 0x1680},
    {0x180E, 0x180E},
    {0x2000, 0x200F},
    {0x2028, 0x202F},
    {0x205F, 0x206F},
    {0x3000, 0x3000},
    {0x3164, 0x3164},
    {0xFEFF, 0xFEFF},
}};

bool unseen(char32_t character) {
    for (const auto& [first, last] : unseenCharacters) {
        if (character >= first && character <= last) return true;
    }
    return false;
}

// The length of the well-formed UTF-8 character at text[at], and the character; a length
// of 0 when the bytes there are no UTF-8.
std::pair<std::size_t, char32_t> utf8Character(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t character = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        character = lead & 0x0F;
        if (lead == 0xE0) secondLow = 0xA0;   // no overlong forms
        if (lead == 0xED) secondHigh = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        character = lead & 0x07;
        if (lead == 0xF0) secondLow = 0x90;
        if (lead == 0xF4) secondHigh = 0x8F;  // nothing past U+10FFFF
    }
    if (length == 0 || at + length > text.size()) return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char low = i == 1 ? secondLow : 0x80;
        const unsigned char high = i == 1 ? secondHigh : 0xBF;
        if (byte(i) < low || byte(i) > high) return {0, 0};
        character = (character << 6) | (byte(i) & 0x3F);
    }
    return {length, character};
}

void appendHex(std::string& shown, unsigned char byte) {
    char code[5];
    std::snprintf(code, sizeof code, "\\x%02X", byte);
    shown += code;
}

// One byte below 0x80.
void appendAscii(std::string& shown, char c) {
    switch (c) {
        case '\n':
            shown += "\\n";
            return;
        case '\r':
            shown += "\\r";
            return;
        case '\t':
            shown += "\\t";
            return;
        case '\\':
            shown += "\\\\";
            return;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return appendHex(shown, c);
            shown += c;
    }
}

}  // namespace

std::string escaped(std::string_view text) {
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            appendAscii(shown, text[at]);
            ++at;
            continue;
        }
        const auto [length, character] = utf8Character(text, at);
        if (length != 0 && !unseen(character)) {
            shown.append(text.substr(at, length));
        } else {
            for (std::size_t i = 0; i < std::max<std::size_t>(length, 1); ++i)
                appendHex(shown, static_cast<unsigned char>(text[at + i]));
        }
        at += std::max<std::size_t>(length, 1);
    }
    return shown;
}

}  // namespace varimux
