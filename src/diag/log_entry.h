#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varimux {

// The marks that open every entry: what the client sent, what the server sent, and
// Varimux's own events.
inline constexpr char clientMark = '>';
inline constexpr char serverMark = '<';
inline constexpr char eventMark = '-';
// A log that also shows what went out: a line as sent to the server, as sent to the
// client, and an answer Varimux gave itself to the side that asked.
inline constexpr char sentToServerMark = '}';
inline constexpr char sentToClientMark = '{';
inline constexpr char answerMark = '=';

// "s.mmm: ", the time an entry opens with, formatted once for all the entries that share it.
class LogStamp {
  public:
    explicit LogStamp(std::uint32_t elapsedMs = 0);
    std::string_view text() const { return {chars + first, sizeof chars - first}; }

  private:
    // The longest: "4294967.295: ".
    char chars[13];
    unsigned char first;
};

// One entry as it lands in the file: "s.mmm: m ", the text and the system's line end, one
// line of the file whatever the text holds, so no text can end its entry or start another.
// A line end that ends the text (LF, or CR LF) is its own and ends the entry. Inside it an
// LF shows as \n, a CR as \r, any other control byte but the tab as \xHH, and a backslash
// that would read as one of these forms (before n, r, x, a backslash or a control byte) is
// doubled; all other text, UTF-8 and tabs too, stays as it is.
std::string formatLogEntry(char mark, std::string_view text, std::uint32_t elapsedMs);
// The same entry added to the end of out.
void appendLogEntry(std::string& out, char mark, std::string_view text, std::uint32_t elapsedMs);
void appendLogEntry(std::string& out, const LogStamp& stamp, char mark, std::string_view text);
// For each LF-ended line of lines, an entry with each of marks in turn, its text the line
// without its LF.
void appendLineEntries(std::string& out, const LogStamp& stamp, std::string_view marks,
                       std::string_view lines);

}  // namespace varimux
