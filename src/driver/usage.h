#pragma once

#include <string>

namespace varimux {

// The usage of the old command line, as it always was: for a run without a server.
extern const char* const usageText;

// The help of --help, with a line for every option and every key of the settings.
std::string helpText();

}  // namespace varimux
