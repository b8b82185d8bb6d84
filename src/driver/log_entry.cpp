/*
 * Reads log lines back. parseLogEntry checks the "s.mmm: m text" form byte by byte and returns a
 * view of the text, and loggedText turns that text's escapes back into the bytes that were logged.
 */
#include "driver/log_entry.h"

#include <limits>

#include "diag/log.h"

namespace varimux {

namespace {

constexpr char knownMarks[] = {clientMark,       serverMark,       eventMark,
                               sentToServerMark, sentToClientMark, answerMark};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isKnownMark(char c) {
    return std::string_view(knownMarks, sizeof knownMarks).find(c) != std::string_view::npos;
}

}  // namespace

std::optional<LogEntry> parseLogEntry(std::string_view line) {
    // The seconds of a 32-bit millisecond count have at most 7 digits.
    std::size_t at = 0;
    std::uint64_t ms = 0;
    // At most 8 digits are read, so ms stays well inside 64 bits until the 32-bit check below. For
    // "12.345: m hi" this loop reads 12, and the loop after it makes that 12345.
    while (at < line.size() && at < 8 && isDigit(line[at]))
        ms = ms * 10 + static_cast<std::uint64_t>(line[at++] - '0');
    // line.size() >= at + 8 leaves room for the '.', three digits, ": ", the mark and its blank,
    // so every index below stays inside the line. The text itself may be empty.
    if (at == 0 || line.size() < at + 8 || line[at] != '.') return std::nullopt;
    for (std::size_t digit = at + 1; digit < at + 4; ++digit) {
        if (!isDigit(line[digit])) return std::nullopt;
        ms = ms * 10 + static_cast<std::uint64_t>(line[digit] - '0');
    }
    at += 4;
    const char mark = line[at + 2];
    if (line.compare(at, 2, ": ") != 0 || !isKnownMark(mark) || line[at + 3] != ' ' ||
        ms > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return LogEntry{static_cast<std::uint32_t>(ms), mark, line.substr(at + 4)};
}

std::string loggedText(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        // A backslash followed by anything other than n, r, x or a second backslash is kept as it
        // is, and so is a backslash that ends the text.
        if (text[at] != '\\' || (next != 'n' && next != 'r' && next != 'x' && next != '\\')) {
            bytes += text[at];
        } else if (next == 'x' && at + 3 < text.size() && hexValue(text[at + 2]) >= 0 &&
                   hexValue(text[at + 3]) >= 0) {
            bytes += static_cast<char>(hexValue(text[at + 2]) * 16 + hexValue(text[at + 3]));
            at += 3;
        } else if (next == 'x') {
            bytes += text[at];
        } else {
            bytes += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
            ++at;
        }
    }
    return bytes;
}

}  // namespace varimux
