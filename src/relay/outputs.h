#pragma once

#include <string>
#include <string_view>

#include "diag/debug_console.h"
#include "platform/handle.h"

namespace varimux {

class ServerProcess;
struct RunSettings;

enum class Output { serverInput, clientOutput };

// The lines one thread writes to the two outputs. Lines are gathered and go out with
// one write per output at flush, so a burst costs one system call, not one per line;
// each line is echoed on the debug console as it is gathered.
class OutputWriter {
  public:
    OutputWriter(const RunSettings& settings, const ServerProcess& server,
                 platform::Handle clientOutput, DebugConsole& console);

    // The text and the output's line end.
    void writeLineTo(Output output, std::string_view text);
    void flush();

  private:
    static constexpr std::size_t keptCapacity = 1 << 20;
    static void empty(std::string& pending);

    const RunSettings& settings;
    const ServerProcess& server;
    platform::Handle clientOutput;
    DebugConsole& console;
    std::string toServer;
    std::string toClient;
};

}  // namespace varimux
