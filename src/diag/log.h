#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "diag/tick_timer.h"
#include "platform/handle.h"

namespace varimux {

// The marks that open every entry: what the client sent, what the server sent, and
// Varimux's own events.
inline constexpr char clientMark = '>';
inline constexpr char serverMark = '<';
inline constexpr char eventMark = '-';

// One entry as it lands in the file: "s.mmm: m " and the text with CR LF line ends.
std::string formatLogEntry(char mark, std::string_view text, std::uint32_t elapsedMs);

// The one log of a run: appended to, readable by others while it is written, and
// stamped with the time since the clock was started.
class Log {
  public:
    explicit Log(TickSource ticks);

    // A log that does not open stays closed, and entries then go nowhere.
    bool open(const std::string& name);
    // Why the log did not open.
    std::error_code openFailure() const { return failure; }
    bool isOpen() const { return file.get() != platform::noHandle; }
    void startClock();

    // One entry, one write: entries of different threads never interleave.
    void writeLogEntry(char mark, std::string_view text);

  private:
    platform::OwnedHandle file;
    TickTimer clock;
    std::mutex logLock;
    std::error_code failure;
};

}  // namespace varimux
