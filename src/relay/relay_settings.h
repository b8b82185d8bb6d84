#pragma once

#include <cstddef>
#include <string>

#include "diag/debug_echo.h"
#include "rules/rule_application.h"

namespace varimux {

// What the relay of lines reads of the run's settings, filled once by the driver.
struct RelaySettings {
    std::string endLineServer = "\n";  // after each line written to the server
    std::string endLineClient = "\n";  // after each line written to the client
    DebugEcho echo = DebugEcho::off;
    std::size_t maxTextSize = defaultMaxTextSize;
};

}  // namespace varimux
