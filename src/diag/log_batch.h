#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
    std::uint32_t stamp = 0;
    unsigned entriesOnStamp = 0;
};

}  // namespace varimux
