#pragma once

#include <string>
#include <vector>

#include "driver/run_settings.h"

namespace varimux {

// "varimux --translate client|server [file]": a dry run for rule authors. Loads the
// translation file as a run does, over the settings the options gave, and, for each line
// on standard input, prints what a run would do with it coming from that side, without
// starting a server and without writing anything but standard output. 0, or 2 for a
// missing or unknown side or a file that cannot be read.
int translateLines(RunSettings& settings, const std::vector<std::string>& operands);

}  // namespace varimux
