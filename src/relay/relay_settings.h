#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "diag/debug_echo.h"
#include "rules/rule_application.h"

namespace varimux {

// What the relay of lines reads of the run's settings, filled once by the driver.
struct RelaySettings {
    std::string endLineServer = "\n";  // after each line written to the server
    std::string endLineClient = "\n";  // after each line written to the client
    DebugEcho echo = DebugEcho::off;
    // The most bytes a translation may grow to. The longest line the rules work on is
    // maxLineLength (relay/line_cutter.h); a longer one goes on untranslated.
    std::size_t maxTextSize = defaultMaxTextSize;
    // The log also shows each line as sent, the answers, the drops and the actions.
    bool logSent = false;
    // How long a server's unfinished line (a prompt) waits for more before what it holds
    // so far goes on, when no rule or answer can change it (promptMayPass); none: it
    // waits for its line end.
    std::optional<std::chrono::milliseconds> promptPause;
};

}  // namespace varimux
