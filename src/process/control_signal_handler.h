#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "platform/control_signals.h"

namespace varimux {

class DebugConsole;
class Log;
class ServerProcess;

// What becomes of a control event; a value, so the rules can be checked without signals.
enum class SignalVerdict {
    pass,       // Ctrl+C or Ctrl+Break, on to the server; Varimux goes on
    suspend,    // the server's group stops, then Varimux, until continued
    resume,     // the server's group continues with Varimux
    endRun,     // the run ends in order
    repeat,     // the sender's request to end, delivered once more a moment later
    endAtOnce,  // a second request to end: the server's group and Varimux end now
};

// The first request to end the run: whose, and when it had been taken up.
struct EndRequest {
    platform::ControlType type;
    std::uint32_t sender;
    std::chrono::steady_clock::time_point takenUp;
};

// passCtrl: Ctrl+C and Ctrl+Break go on to the server. moment: how soon after the first
// request the same sender's same signal counts as that request again, as `timeout` and
// `kill` to a process group deliver it, once to Varimux and once to its group.
SignalVerdict judgeControlEvent(const platform::ControlEvent& event, bool passCtrl,
                                const std::optional<EndRequest>& first,
                                std::chrono::steady_clock::time_point now,
                                std::chrono::milliseconds moment);

struct ControlSignalSettings {
    bool passCtrl;  // Ctrl+C and Ctrl+Break go on to the server
    int debug;
    std::chrono::milliseconds repeatMoment{50};
};

// For its life: passes Ctrl+C and Ctrl+Break on to the server Varimux holds (when it
// passes them) and keeps Varimux running, logging each and showing it when debugging;
// stops and continues the server with Varimux; makes every other signal end the run in
// order through endRun, and says so. A second request to end while that end runs ends the
// server's group and Varimux at once.
class ControlSignalHandler {
  public:
    ControlSignalHandler(ControlSignalSettings settings, ServerProcess& server,
                         DebugConsole& console, Log& log, std::function<void()> endRun);

    // Takes the signals from here on; the system's reason when it cannot.
    std::error_code start() { return installation.start(); }
    // The exit status the signal that ended the run asks for; empty when none did.
    std::optional<int> endingStatus() const;

  private:
    bool handle(const platform::ControlEvent& event);
    void tell(platform::ControlType type);

    ControlSignalSettings settings;
    ServerProcess& server;
    DebugConsole& console;
    Log& log;
    std::function<void()> endRun;
    std::optional<EndRequest> firstEnd;  // the signal thread's alone
    std::atomic<bool> endAsked{false};
    std::atomic<int> status{0};
    // Last, so it goes first: no call reaches the members above once they are gone.
    platform::ControlHandlerInstallation installation;
};

}  // namespace varimux
