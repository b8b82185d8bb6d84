#pragma once

#include <string>
#include <string_view>

namespace varimux {

// Blank, TAB, LF, CR, VT and FF: what separates tokens and what trim removes.
inline constexpr std::string_view defaultDelimiters = " \t\n\r\v\f";

// The n-th token (n below 1 counts as 1) of text, separated by runs of delimiters;
// empty when there is no such token.
std::string getToken(std::string_view text, int n, std::string_view delimiters = defaultDelimiters);

// text without the bytes of defaultDelimiters at both ends.
std::string trim(std::string_view text);

// Strips every byte 0x00 to 0x20 from both ends of a NUL-terminated buffer, moving the
// rest to its start; returns the buffer.
char* trimInPlace(char* buffer);

// A plain decimal reading: leading white space, one sign, digits up to the first other
// byte; no digits give 0.
int parseWholeNumber(std::string_view text);

// The text in single quotes, as a message names a word it quotes.
std::string quoted(std::string_view text);

// Compares two texts with ASCII letters folded to one case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace varimux
