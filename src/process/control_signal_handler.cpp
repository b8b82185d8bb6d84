#include "process/control_signal_handler.h"

#include "diag/debug_console.h"
#include "diag/debug_echo.h"
#include "diag/log.h"
#include "diag/tell_user.h"
#include "process/server_process.h"

namespace varimux {

namespace {

using platform::ControlType;

bool isInterrupt(ControlType type) {
    return type == ControlType::ctrlC || type == ControlType::ctrlBreak;
}

}  // namespace

SignalVerdict judgeControlEvent(const platform::ControlEvent& event, bool passCtrl,
                                const std::optional<EndRequest>& first,
                                std::chrono::steady_clock::time_point now,
                                std::chrono::milliseconds moment) {
    if (event.type == ControlType::suspend) return SignalVerdict::suspend;
    if (event.type == ControlType::resume) return SignalVerdict::resume;
    if (passCtrl && isInterrupt(event.type)) return SignalVerdict::pass;
    if (!first) return SignalVerdict::endRun;
    const bool sameRequest =
        first->type == event.type && first->sender == event.sender && now - first->takenUp < moment;
    return sameRequest ? SignalVerdict::repeat : SignalVerdict::endAtOnce;
}

ControlSignalHandler::ControlSignalHandler(ControlSignalSettings settings, ServerProcess& server,
                                           DebugConsole& console, Log& log,
                                           std::function<void()> endRun)
    : settings(settings),
      server(server),
      console(console),
      log(log),
      endRun(std::move(endRun)),
      installation([this](const platform::ControlEvent& event) { return handle(event); }) {}

std::optional<int> ControlSignalHandler::endingStatus() const {
    if (!endAsked) return std::nullopt;
    return status.load();
}

void ControlSignalHandler::tell(ControlType type) {
    const std::string text = "Control signal " + platform::controlTypeName(type);
    log.writeLogEntry(eventMark, text);
    // Showing the server's side, the console leaves out what is not passed to it.
    if (settings.debug != 0 &&
        (debugEcho(settings.debug) != DebugEcho::serverSide || isInterrupt(type))) {
        console.write(text + "\n", eventColour);
    }
}

bool ControlSignalHandler::handle(const platform::ControlEvent& event) {
    const auto now = std::chrono::steady_clock::now();
    const SignalVerdict verdict =
        judgeControlEvent(event, settings.passCtrl, firstEnd, now, settings.repeatMoment);
    const std::string name = platform::controlTypeName(event.type);
    switch (verdict) {
        case SignalVerdict::pass:
            server.passControlSignal(event.type);
            tell(event.type);
            return true;
        case SignalVerdict::suspend:
            // The server has no terminal to stop it: it stops first, then Varimux by the
            // signal's default, as a shell's job would.
            server.passControlSignal(event.type);
            tell(event.type);
            return false;
        case SignalVerdict::resume:
            server.passControlSignal(event.type);
            tell(event.type);
            return true;
        case SignalVerdict::repeat:
            return true;
        case SignalVerdict::endAtOnce:
            tellUser("a second " + name + ": ending the server and Varimux at once");
            log.writeLogEntry(eventMark, "Ending at once on a second " + name);
            server.terminateNow();
            return false;
        case SignalVerdict::endRun:
            break;
    }
    if (settings.passCtrl && settings.debug != 0) tell(event.type);
    status = platform::exitStatusAfter(event.type);
    endAsked = true;
    tellUser("ending the run on " + name + ": the server gets the end of its input, then its " +
             "group is ended");
    log.writeLogEntry(eventMark, "Ending the run on " + name);
    endRun();
    // Measured from here, so a repeat that waited while this one was taken up is known.
    firstEnd = EndRequest{event.type, event.sender, std::chrono::steady_clock::now()};
    return true;
}

}  // namespace varimux
