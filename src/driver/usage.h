#pragma once

#include <string>

namespace varimux {

// The usage of the old command line, as it always was: for a run without a server.
extern const char* const usageText;

// The last line of every usage shown after a usage error.
inline constexpr const char* helpPointer = "See varimux --help for every option.\n";

// The help of --help, with a line for every option and every key of the settings.
std::string helpText();

}  // namespace varimux
