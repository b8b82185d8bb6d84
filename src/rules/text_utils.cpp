/*
 * Small text helpers for reading lines. They split text into tokens by a delimiter set, trim
 * copies and C buffers, parse whole numbers with saturation, compare ASCII text without regard to
 * case, and quote text.
 */
#include "rules/text_utils.h"

#include <climits>
#include <cstring>

namespace varimux {

namespace {

// A delimiter set comes from C strings, where the NUL ends the set and so is never a member.
bool isDelimiter(char c, std::string_view delimiters) {
    return c != '\0' && delimiters.find(c) != std::string_view::npos;
}

bool isBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

char foldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// Returns the nth token, counting from 1, where a token is a run of non-delimiters. An n of 1 or
// less gives the first token, and a text with fewer than n tokens gives an empty string. For
// "a,,b" with "," and n=2, the result is "b".
std::string getToken(std::string_view text, int n, std::string_view delimiters) {
    auto firstNonDelimiter = [&](std::size_t from) {
        while (from < text.size() && isDelimiter(text[from], delimiters)) {
            ++from;
        }
        return from;
    };
    auto firstDelimiter = [&](std::size_t from) {
        while (from < text.size() && !isDelimiter(text[from], delimiters)) {
            ++from;
        }
        return from;
    };

    std::size_t start = firstNonDelimiter(0);
    for (int passed = 1; passed < n && start < text.size(); ++passed) {
        start = firstNonDelimiter(firstDelimiter(start));
    }
    if (start >= text.size()) {
        return {};
    }
    return std::string(text.substr(start, firstDelimiter(start) - start));
}

std::string trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(defaultDelimiters);
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(defaultDelimiters);
    return std::string(text.substr(first, last - first + 1));
}

// Strips bytes at or below the space, control characters included, from both ends, then moves the
// rest to the buffer's start. memmove is used because the source and destination overlap.
char* trimInPlace(char* buffer) {
    std::size_t end = std::strlen(buffer);
    std::size_t start = 0;
    while (start < end && isBlankOrControl(buffer[start])) {
        ++start;
    }
    while (end > start && isBlankOrControl(buffer[end - 1])) {
        --end;
    }
    std::memmove(buffer, buffer + start, end - start);
    buffer[end - start] = '\0';
    return buffer;
}

int parseWholeNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Gathered as a negative magnitude so INT_MIN itself is reachable; long runs saturate.
    int value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // value*10 - digit would fall below INT_MIN exactly when value is below this bound,
        // because the division truncates toward zero. Once value reaches INT_MIN it stays there.
        if (value < (INT_MIN + digit) / 10) {
            value = INT_MIN;
        } else {
            value = value * 10 - digit;
        }
    }
    if (negative) return value;
    // A positive overflow reads as INT_MAX: "2147483648" reaches INT_MIN, which no int can negate.
    // "-2147483648" keeps INT_MIN as it is.
    return value == INT_MIN ? INT_MAX : -value;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldCase(a[i]) != foldCase(b[i])) return false;
    }
    return true;
}

std::string quoted(std::string_view text) {
    // Built by appending: GCC 12 at -O3 takes "'" + text for an overlapping copy.
    std::string result = "'";
    // Wraps the text in single quotes without escaping any quote inside it.
    result.append(text).push_back('\'');
    return result;
}

}  // namespace varimux
