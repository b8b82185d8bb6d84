#pragma once

#include <string>
#include <system_error>

#include "platform/handle.h"

namespace varimux {

// Reads a regular text file line by line, each line bounded so that no file, however
// long its lines, takes more memory than the reader allows.
class TextFile {
  public:
    enum class Read {
        line,   // a line; its LF is not stored
        cut,    // maxLength bytes came without an LF: line holds them, the rest is unread
        ended,  // no more lines
    };

    // The name is trimmed of blanks at both ends first. A file that does not open gives
    // no lines; the system's reason is returned.
    std::error_code open(const std::string& name);

    // The next line as it stands in the file, CR bytes included; a last line without LF
    // counts when it holds something.
    Read readLine(std::string& line, std::size_t maxLength);

  private:
    bool refill();

    platform::OwnedHandle handle;
    std::string buffer;
    std::size_t next = 0;
};

}  // namespace varimux
