#pragma once

#include <cstddef>

namespace varimux::platform {

// What one finished read call said, in words that do not depend on the system.
struct ReadCall {
    bool succeeded;
    std::size_t got;
    bool interrupted;  // stopped by a signal or a cancel, not by the data
    bool pipeEnded;    // failed because the other end is gone
};

enum class ReadStep { deliver, end, retry, cancelled, failed };

// A Windows console read that Ctrl+C or Ctrl+Break interrupts succeeds with nothing read,
// exactly like the end of the input, and only its interruption tells them apart: such a
// read is tried again, unless a cancel was asked for, since Ctrl+C is meant for the
// server while the relay goes on.
ReadStep decideReadStep(const ReadCall& call, bool cancelRequested);

}  // namespace varimux::platform
