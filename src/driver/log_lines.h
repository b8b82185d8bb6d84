#pragma once

#include <cstdint>
#include <string>
#include <system_error>

#include "platform/handle.h"

namespace varimux {

// The lines of a log, read as a stream while it may still grow: each line without its line
// end (LF, or CR LF whichever system wrote it), its first keptBytes kept and the rest only
// counted, so neither a long log nor a long line takes more memory.
class LogLines {
  public:
    static constexpr std::size_t keptBytes = 4096;

    std::error_code open(const std::string& name);

    // The next line in line, and how many of its bytes were left out; false when the file
    // holds no more for now. A last line without its line end may still be being written:
    // it comes only when unended lines are taken.
    bool next(std::string& line, std::uint64_t& unshown, bool takeUnended);

  private:
    bool refill();

    platform::OwnedHandle handle;
    std::string buffer;
    std::size_t at = 0;
    // The line being read, as far as the file has it.
    std::string kept;
    std::uint64_t left = 0;
    bool endsInCr = false;
};

}  // namespace varimux
