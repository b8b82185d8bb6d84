#pragma once

#include <system_error>

#include "platform/command_line.h"

namespace varimux {

class Log;

// Tells the person who started Varimux (standard error) and the log which server could
// not start and the system's reason.
void reportStartFailure(const platform::ServerCommand& command, const std::error_code& reason,
                        Log& log);

}  // namespace varimux
