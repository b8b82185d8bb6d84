#pragma once

#include <string>
#include <vector>

namespace varimux {

// The whole program: settles the settings, runs the relay and shuts it down.
// Returns the exit code.
int runVarimux(const std::vector<std::string>& arguments);

}  // namespace varimux
