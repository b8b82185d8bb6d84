#include "process/control_signal_handler.h"

#include "diag/debug_console.h"
#include "diag/debug_echo.h"
#include "diag/log.h"
#include "diag/tell_user.h"
#include "platform/io.h"
#include "platform/run_wait.h"
#include "process/server_process.h"

namespace varimux {

namespace {

using platform::ControlType;

bool isInterrupt(ControlType type) {
    return type == ControlType::ctrlC || type == ControlType::ctrlBreak;
}

bool isStop(ControlType type) {
    return type == ControlType::suspend || type == ControlType::suspendForInput ||
           type == ControlType::suspendForOutput;
}

}  // namespace

SignalVerdict judgeControlEvent(const platform::ControlEvent& event, bool passCtrl,
                                const std::optional<EndRequest>& first,
                                std::chrono::steady_clock::time_point now,
                                std::chrono::milliseconds moment) {
    if (isStop(event.type)) return SignalVerdict::suspend;
    if (event.type == ControlType::resume) return SignalVerdict::resume;
    if (passCtrl && isInterrupt(event.type)) return SignalVerdict::pass;
    if (!first) return SignalVerdict::endRun;
    const bool sameRequest =
        first->type == event.type && first->sender == event.sender && now - first->takenUp < moment;
    return sameRequest ? SignalVerdict::repeat : SignalVerdict::endAtOnce;
}

ControlSignalHandler::ControlSignalHandler(ControlSignalSettings settings, ServerProcess& server,
                                           DebugConsole& console, Log& log, platform::RunWait& wait,
                                           std::function<void()> endRun)
    : settings(settings),
      server(server),
      console(console),
      log(log),
      wait(wait),
      endRun(std::move(endRun)) {}

std::optional<int> ControlSignalHandler::endingStatus() const {
    if (!endingType) return std::nullopt;
    return platform::exitStatusAfter(*endingType);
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

void ControlSignalHandler::stopWithServer(ControlType type) {
    tell(type);
    // The server has no terminal to stop it: its group stops first, then Varimux by the
    // stop that waits, as a shell's job would; a continuation meanwhile continues both.
    if (platform::canBeStopped()) server.passControlSignal(type);
    wait.takeStop();
}

void ControlSignalHandler::handle(const platform::ControlEvent& event) {
    const auto now = std::chrono::steady_clock::now();
    const SignalVerdict verdict =
        judgeControlEvent(event, settings.passCtrl, firstEnd, now, settings.repeatMoment);
    const std::string name = platform::controlTypeName(event.type);
    switch (verdict) {
        case SignalVerdict::pass:
        case SignalVerdict::resume:
            server.passControlSignal(event.type);
            tell(event.type);
            return;
        case SignalVerdict::suspend:
            stopWithServer(event.type);
            return;
        case SignalVerdict::repeat:
            return;
        case SignalVerdict::endAtOnce:
            tellUser("a second " + name + ": ending the server and Varimux at once");
            log.writeLogEntry(eventMark, "Ending at once on a second " + name);
            server.terminateNow();
            log.flush();
            platform::endBySignal(platform::signalOf(event.type));
            platform::exitProcessNow(platform::exitStatusAfter(event.type));
            return;
        case SignalVerdict::endRun:
            break;
    }
    // Where the server shared Varimux's group or console, the signal would have reached it
    // as well: it does so here, at once, and the grace bounds what follows. Ctrl+C and
    // Ctrl+Break end the run only where they are not to be passed on.
    if (!isInterrupt(event.type)) server.passControlSignal(event.type);
    if (settings.passCtrl && settings.debug != 0) tell(event.type);
    endingType = event.type;
    tellUser("ending the run on " + name + ": the server's group gets it too, then the end " +
             "of its input, and is ended after the grace");
    log.writeLogEntry(eventMark, "Ending the run on " + name);
    endRun();
    // Measured from here, so a repeat that waited while this one was taken up is known.
    firstEnd = EndRequest{event.type, event.sender, std::chrono::steady_clock::now()};
}

}  // namespace varimux
