#pragma once

#include <string>
#include <vector>

namespace varimux {

// "varimux --show logfile": prints a log as a conversation page on standard output, the
// client's lines and the server's side by side (see ConversationPage), in the debug
// console's colours when standard output is a terminal and NO_COLOR is not set, and as
// wide as that terminal. The file is read as a stream and an entry's first 4096 bytes
// are the most kept of it, so neither a long log nor a long line takes more memory. 0
// once shown, 1 when the log cannot be read, 2 without exactly one log named.
int showLog(const std::vector<std::string>& operands);

}  // namespace varimux
