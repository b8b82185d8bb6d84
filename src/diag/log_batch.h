#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "diag/log_entry.h"

namespace varimux {

// Entries one thread gathers and hands to the log at once, formatted straight into the
// bytes that will be written, with the stamp they share (see Log::addLogEntry).
class LogBatch {
  public:
    bool empty() const { return bytes.empty(); }
    std::size_t size() const { return bytes.size(); }
    // True when it holds entries of bytes that may be held back (Log::addHeldBackEntry).
    bool holdsHeldBackEntries() const { return !heldBackEntries.empty(); }

  private:
    friend class Log;
    // Where such an entry lies in bytes: its stamp, its mark and its end.
    struct Place {
        std::size_t start;
        std::size_t mark;
        std::size_t end;
    };

    std::string bytes;
    LogStamp stamp;
    unsigned entriesOnStamp = 0;
    std::vector<Place> heldBackEntries;
};

// Entries taken out of a batch to wait with their bytes, without their stamps: each gets
// the time its bytes go out (Log::writeHeldBack).
class HeldBackEntries {
  public:
    bool empty() const { return bytes.empty(); }
    std::size_t size() const { return bytes.size(); }
    void append(const HeldBackEntries& later) { bytes.append(later.bytes); }

  private:
    friend class Log;
    std::string bytes;  // whole entries from their marks on
};

}  // namespace varimux
