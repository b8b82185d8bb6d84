#pragma once

#include <string>
#include <vector>

namespace varimux {

// "varimux --translate client|server [file]": a dry run for rule authors. Loads the
// translation file as a run does and, for each line on standard input, prints what a run
// would do with it coming from that side, without starting a server and without writing
// anything but standard output. 0, or 2 for a missing or unknown side.
int translateLines(const std::vector<std::string>& arguments);

}  // namespace varimux
