#pragma once

#include <string>

#include "platform/handle.h"

namespace varimux {

// Reads a text file line by line: LF ends a line, CR bytes are dropped, and a last line
// without LF still counts when it holds something.
class TextFile {
  public:
    // The name is trimmed of blanks at both ends first.
    bool open(const std::string& name);
    bool readLine(std::string& line);

  private:
    bool refill();

    platform::OwnedHandle handle;
    std::string buffer;
    std::size_t next = 0;
};

}  // namespace varimux
