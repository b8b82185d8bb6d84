#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace varimux {

// How often a followed log is looked at for what was added to it.
inline constexpr std::chrono::milliseconds logFollowPeriod{200};

// "varimux --show logfile": prints a log as a conversation page on standard output, the
// client's lines and the server's side by side (see ConversationPage), in the debug
// console's colours when standard output is a terminal and NO_COLOR is not set. The page
// is as wide as COLUMNS says, else as the terminal, else 80 columns. Following, it shows
// each entry as it is added, every period, until the process is ended. 0 once shown, 1
// when the log cannot be read, 2 without exactly one log named.
int showLog(const std::vector<std::string>& operands, bool follow,
            std::chrono::milliseconds period = logFollowPeriod);

}  // namespace varimux
