#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varimux {

// One line of the log read back: "s.mmm: m text", as the log writes its entries.
struct LogEntry {
    std::uint32_t elapsedMs = 0;
    char mark = 0;
    std::string_view text;  // after the mark and its blank; a view into the line
};

// The entry a line of the log holds, given without its line end; none when the line is
// no entry: a line of another program, one cut short, or the second line of a text that
// held a line end in a log of an older Varimux.
std::optional<LogEntry> parseLogEntry(std::string_view line);

// The text an entry was written from: its forms \n, \r and \xHH read back as the bytes
// they stand for, and a doubled backslash as one; any other backslash is itself.
std::string loggedText(std::string_view text);

}  // namespace varimux
