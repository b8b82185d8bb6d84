#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "diag/log_batch.h"
#include "diag/log_entry.h"
#include "diag/log_writer.h"
#include "diag/tick_timer.h"

namespace varimux {

// The one log of a run: appended to, readable by others while it is written, and
// stamped with the time since the clock was started. Entries reach the file in the order
// they were handed over; whoever ends the process without the log's destructor flushes it
// first.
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
    // one handing, not one per line. The batch stays whole in the file, so no other
    // thread's entry lands inside it. A thread must write its batch before any entry of
    // its own that goes out through writeLogEntry.
    void addLogEntry(LogBatch& batch, char mark, std::string_view text) const;
    // The entries of lines that pass as they came, in one go: each LF-ended line of lines
    // gets an entry with each of marks in turn (its text without the LF), all with one
    // reading of the clock, since the lines arrived together.
    void addLineEntries(LogBatch& batch, std::string_view lines, std::string_view marks) const;
    // The entry of bytes that may be held back on their way out (an answer, while the other
    // side is writing a line of its own there): it is handed over with the batch, unless
    // writeBatchHoldingBack takes it out to wait with its bytes.
    void addHeldBackEntry(LogBatch& batch, char mark, std::string_view text) const;
    // Hands the batch over and empties it; it reaches the file with the next flush or
    // entry, or at once when the queue is full.
    void writeBatch(LogBatch& batch);
    // The same, but the entries of bytes that are held back join heldBack, in their order.
    void writeBatchHoldingBack(LogBatch& batch, HeldBackEntries& heldBack);
    // Hands over what was held back and empties it, each entry stamped now, as its bytes go
    // out.
    void writeHeldBack(HeldBackEntries& heldBack);

    // Returns once every entry handed over before the call is in the file, or was lost.
    void flush();

    // True once a write to the file has failed, whether or not later ones worked: the run
    // then ends with a status that says its log is not whole.
    bool writeFailed() const { return writer && writer->writeFailed(); }

  private:
    TickTimer clock;
    std::optional<LogWriter> writer;
};

}  // namespace varimux
