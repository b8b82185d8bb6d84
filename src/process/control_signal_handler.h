#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "platform/control_signals.h"

namespace varimux {

class DebugConsole;
class Log;
class ServerProcess;

std::string controlSignalName(platform::ControlType type);

struct ControlSignalSettings {
    bool passCtrl;  // Ctrl+C and Ctrl+Break go on to the server
    int debug;
};

// For its life: passes Ctrl+C and Ctrl+Break on to the server Varimux holds (when it
// passes them) and keeps Varimux running; shows and logs signals when debugging; makes
// every other signal end the run in order through endRun, and says so. A second signal
// to end while that end runs ends the server's group and Varimux at once.
class ControlSignalHandler {
  public:
    ControlSignalHandler(ControlSignalSettings settings, ServerProcess& server,
                         DebugConsole& console, Log& log, std::function<void()> endRun);

    // Takes the signals from here on; the system's reason when it cannot.
    std::error_code start() { return installation.start(); }
    // The exit status the signal that ended the run asks for; empty when none did.
    std::optional<int> endingStatus() const;

  private:
    bool handle(platform::ControlType type);

    ControlSignalSettings settings;
    ServerProcess& server;
    DebugConsole& console;
    Log& log;
    std::function<void()> endRun;
    std::atomic<bool> endAsked{false};
    std::atomic<int> status{0};
    // Last, so it goes first: no call reaches the members above once they are gone.
    platform::ControlHandlerInstallation installation;
};

}  // namespace varimux
