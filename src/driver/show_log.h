#pragma once

#include <string>
#include <vector>

namespace varimux {

// "varimux --show logfile": prints a log as a conversation page on standard output, the
// client's lines and the server's side by side (see ConversationPage), in the debug
// console's colours when standard output is a terminal and NO_COLOR is not set, and as
// wide as that terminal. The file is read as a stream, so a log of any size takes no
// more memory than its first bytes of each line. 0 once shown, 1 when the log cannot be
// read, 2 without exactly one log named.
int showLog(const std::vector<std::string>& operands);

}  // namespace varimux
