/*
 * Turns a server's end into words: the signal's name when a signal ended it, else the exit status.
 */
#include "process/server_child.h"

#include "platform/process.h"

namespace varimux {

std::string describeServerEnd(const ServerEnd& end) {
    if (end.signal != 0) return "killed by " + platform::signalName(end.signal);
    return "exit status " + std::to_string(end.status);
}

}  // namespace varimux
