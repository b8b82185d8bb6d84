#include "relay/server_lifecycle.h"

#include <algorithm>
#include <string>

#include "diag/log.h"
#include "diag/tell_user.h"

namespace varimux {

namespace {

using Clock = std::chrono::steady_clock;

// The grace, or what is left of it before the deadline.
std::chrono::milliseconds graceUntil(std::chrono::milliseconds grace,
                                     std::optional<Clock::time_point> deadline) {
    if (!deadline) return grace;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), grace);
}

}  // namespace

ServerLifecycle::ServerLifecycle(ServerChild& server, RunEvents& events, LifecycleSettings settings,
                                 Log& log, ServerOutputReading& reading,
                                 std::function<void()> tellClientStartFailed)
    : server(server),
      events(events),
      settings(std::move(settings)),
      log(log),
      reading(reading),
      tellClientStartFailed(std::move(tellClientStartFailed)) {}

bool ServerLifecycle::prepareStop() {
    return events.serverLife(LifeEvent::stopAsked) == LifeAction::closeInput;
}

bool ServerLifecycle::stopServerAction() {
    stoppedByRule = true;
    log.writeLogEntry(eventMark, settings.terminateHard ? "Stopping server (hard)"
                                                        : "Stopping server communication");
    server.closeInput();
    finishStop(false, std::nullopt);
    return lastEnd.has_value();
}

ServerControl::StartOutcome ServerLifecycle::startServerAction() {
    if (events.serverLife(LifeEvent::startAsked) != LifeAction::startServer)
        return StartOutcome::notStopped;
    if (!start({.announce = true})) return StartOutcome::failed;
    // A reader that cannot be made reads nothing: the server's output counts as ended.
    if (!reading.readServerOutput()) events.serverOutputEnded();
    return StartOutcome::started;
}

ServerStart ServerLifecycle::start(StartNotice notice) {
    const ServerStart started = startServer(server, settings.command, log, notice);
    if (!started) {
        events.serverLife(LifeEvent::startFailed);
        tellClientStartFailed();
        return started;
    }
    events.serverLife(LifeEvent::started);
    stoppedByRule = false;
    lastEnd.reset();
    endTold = false;
    return started;
}

void ServerLifecycle::endRun(RunEnd why, std::optional<Clock::time_point> deadline) {
    events.waitForSettledServer(std::nullopt);
    if (events.serverLife(LifeEvent::runEnding) != LifeAction::closeInput) return;
    log.writeLogEntry(eventMark, settings.terminateHard || why == RunEnd::signalled
                                     ? "Stopping server (hard)"
                                     : "Stopping server communication");
    server.closeInput();
    // A client that closed its input may still read: the server's output reaches it for
    // as long as the server writes, unless the client goes or a signal ends the run.
    if (why == RunEnd::clientEnded) {
        switch (events.waitWhileEnding()) {
            case RunEvents::Woken::clientGone:
                why = RunEnd::clientGone;
                break;
            case RunEvents::Woken::endRequested:
                deadline = Clock::now() + settings.grace;
                break;
            default:
                break;
        }
    }
    // Nothing the server writes can be delivered any more: it learns so at once, as it
    // would from a pipeline's reader that has gone.
    if (why == RunEnd::clientGone) reading.dropServerOutput(false);
    finishStop(true, deadline);
}

void ServerLifecycle::finishStop(bool forTheRun, std::optional<Clock::time_point> deadline) {
    std::optional<ServerEnd> end;
    events.waitForProcessEnd(
        [this, &end] {
            end = server.endIfOver();
            return end.has_value();
        },
        Clock::now() + graceUntil(settings.grace, deadline));
    LifeAction next = events.serverLife(end ? LifeEvent::childEnded : LifeEvent::graceOver);
    if (next == LifeAction::terminateGroup) {
        end = server.terminateGroup();
        events.serverLife(LifeEvent::groupEnded);
    } else if (next == LifeAction::letGo) {
        const std::uint32_t id = server.letGo();
        log.writeLogEntry(eventMark, "Server let go: process " + std::to_string(id));
        // Nobody else would know that it still runs, maybe at full speed.
        tellUser("the server (process " + std::to_string(id) + ") did not end within " +
                 std::to_string(settings.grace.count()) + " ms of its end of input and runs " +
                 "on: kill " + std::to_string(id) + " ends it, and TerminateHard := on ends " +
                 "a server's group after the grace");
        reading.dropServerOutput(true);
    } else {
        server.release();
    }
    // Everything the stopped server wrote is relayed before its life ends; a client gone,
    // or a signal, cuts it short. Once the server has ended, only a process it left behind
    // can hold its output open: that keeps the stop the grace at most, then what waits in
    // the pipe (all the server wrote) is relayed and the pipe closes, as a let-go server's.
    std::optional<Clock::time_point> outputLimit = deadline;
    if (next != LifeAction::letGo) {
        const Clock::time_point graceEnd = Clock::now() + settings.grace;
        if (!outputLimit || graceEnd < *outputLimit) outputLimit = graceEnd;
    }
    if (!events.waitForServerEnd(true, outputLimit)) {
        const bool cutShort = events.runIsEnding();
        if (!cutShort) {
            log.writeLogEntry(eventMark,
                              "Server output let go: still open the grace after the server's end");
        }
        reading.dropServerOutput(!cutShort);
        // The waiting lines go at the client's pace; what a cut leaves is bounded by the
        // grace, or a signal's.
        if (!deadline && cutShort) deadline = Clock::now() + settings.grace;
        events.waitForServerEnd(false, deadline);
    }
    if (!forTheRun) log.writeLogEntry(eventMark, "Server closed");
    lastEnd = end;
    if (end) logEnd(*end);
}

void ServerLifecycle::tellServerEnd() {
    if (std::optional<ServerEnd> end = server.endIfOver()) logEnd(*end);
}

void ServerLifecycle::logEnd(const ServerEnd& end) {
    if (!endTold.exchange(true))
        log.writeLogEntry(eventMark, "Server ended: " + describeServerEnd(end));
}

int ServerLifecycle::exitStatus() const {
    if (events.serverStartFailed()) return 1;
    return lastEnd ? lastEnd->status : 0;
}

}  // namespace varimux
