#pragma once

#include <cstddef>
#include <string>

#include "diag/log_entry.h"

namespace varimux {

// Entries one thread gathers and hands to the log at once, formatted straight into the
// bytes that will be written, with the stamp they share (see Log::addLogEntry).
class LogBatch {
  public:
    bool empty() const { return bytes.empty(); }
    std::size_t size() const { return bytes.size(); }

  private:
    friend class Log;
    std::string bytes;
    LogStamp stamp;
    unsigned entriesOnStamp = 0;
};

}  // namespace varimux
