#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/control_signals.h"

namespace varimux {

namespace platform {
class RunWait;
}

class DebugConsole;
class Log;
class ServerProcess;

// What becomes of a control event; a value, so the rules can be checked without signals.
enum class SignalVerdict {
    pass,       // Ctrl+C or Ctrl+Break, on to the server; Varimux goes on
    suspend,    // the server's group stops with Varimux, until continued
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

// Carries out the control events main's wait takes: passes Ctrl+C and Ctrl+Break on to
// the server Varimux holds (when it passes them) and keeps Varimux running, logging each
// and showing it when debugging; stops and continues the server's group with Varimux;
// makes every other event end the run in order through endRun, and hands that signal on to
// the server's group at once. A second request to end while that end runs ends the
// server's group and Varimux at once.
class ControlSignalHandler {
  public:
    ControlSignalHandler(ControlSignalSettings settings, ServerProcess& server,
                         DebugConsole& console, Log& log, platform::RunWait& wait,
                         std::function<void()> endRun);

    void handle(const platform::ControlEvent& event);
    // The signal that ended the run, as the exit status it asks for and as the signal
    // (0 where the system has none); empty when none did.
    std::optional<int> endingStatus() const;
    int endingSignal() const { return endingType ? platform::signalOf(*endingType) : 0; }

  private:
    void tell(platform::ControlType type);
    // Stops the server's group and Varimux, as a shell's job stops; where Varimux cannot
    // be stopped (an orphaned group), nothing is.
    void stopWithServer(platform::ControlType type);

    ControlSignalSettings settings;
    ServerProcess& server;
    DebugConsole& console;
    Log& log;
    platform::RunWait& wait;
    std::function<void()> endRun;
    std::optional<EndRequest> firstEnd;
    std::optional<platform::ControlType> endingType;
};

}  // namespace varimux
