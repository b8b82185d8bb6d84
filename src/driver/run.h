#pragma once

#include <string>
#include <vector>

namespace varimux {

// How the program ends: its exit status, or the signal it ends by (0: none), as the server
// or a signal to Varimux ended the run.
struct ProgramEnd {
    int status = 0;
    int signal = 0;
};

// The whole program: settles the settings, runs the relay and shuts it down.
ProgramEnd runVarimux(const std::vector<std::string>& arguments);

}  // namespace varimux
