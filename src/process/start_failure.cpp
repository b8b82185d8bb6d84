/*
 * Writes a failed start's trimmed command and the reason's message as one "varimux: cannot start…"
 * line to standard error, and the same words to the log under eventMark.
 */
#include "process/start_failure.h"

#include <string>

#include "diag/log.h"
#include "platform/io.h"
#include "platform/process.h"
#include "rules/text_utils.h"

namespace varimux {

void reportStartFailure(const platform::ServerCommand& command, const std::error_code& reason,
                        Log& log) {
    std::string why = trim(platform::describeCommand(command)) + ": " + reason.message();
    platform::writeAll(platform::standardError(),
                       "varimux: cannot start the server program " + why + "\n");
    log.writeLogEntry(eventMark, "Error starting server program " + why);
}

}  // namespace varimux
