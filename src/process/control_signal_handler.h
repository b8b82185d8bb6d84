#pragma once

#include <cstdint>
#include <string>

namespace varimux {

class DebugConsole;
class Log;
class ServerProcess;

std::string controlSignalName(std::uint32_t type);

// Passes Ctrl+C and Ctrl+Break on to the server's process group and keeps Varimux
// running; shows and logs signals when debugging; lets every other signal end Varimux.
void installControlSignalHandler(int debug, const ServerProcess& server, DebugConsole& console,
                                 Log& log);

}  // namespace varimux
