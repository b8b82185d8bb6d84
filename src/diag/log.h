#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "diag/log_writer.h"
#include "diag/tick_timer.h"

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

// One entry as it lands in the file: "s.mmm: m " and the text with the system's line ends.
std::string formatLogEntry(char mark, std::string_view text, std::uint32_t elapsedMs);
// The same entry added to the end of out.
void appendLogEntry(std::string& out, char mark, std::string_view text, std::uint32_t elapsedMs);

// The one log of a run: appended to, readable by others while it is written, and
// stamped with the time since the clock was started. Entries are stamped when they are
// made and reach the file in the order they were handed over; whoever ends the process
// without the log's destructor flushes it first.
class Log {
  public:
    explicit Log(TickSource ticks);

    // The name is trimmed of blanks at both ends first. A log that does not open stays
    // closed, and entries then go nowhere; the system's reason is returned.
    std::error_code open(const std::string& name);
    bool isOpen() const { return writer.has_value(); }
    void startClock();

    // One entry, in the file when this returns, after everything handed over before it:
    // entries of different threads never interleave.
    void writeLogEntry(char mark, std::string_view text);

    // Entries gathered by one thread and handed over at once: a read of many lines costs
    // one handing, not one per line. Each entry is stamped when it is added; the batch stays
    // whole in the file, so no other thread's entry lands inside it. A thread must write
    // its batch before any entry of its own that goes out through writeLogEntry.
    void addLogEntry(std::string& batch, char mark, std::string_view text) const;
    // Hands the batch over and empties it; it reaches the file with the next flush or
    // entry, or at once when the queue is full.
    void writeBatch(std::string& batch);

    // Returns once every entry handed over before the call is in the file.
    void flush();

  private:
    TickTimer clock;
    std::optional<LogWriter> writer;
};

}  // namespace varimux
