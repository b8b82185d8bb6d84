#include "relay/run_events.h"

namespace varimux {

void RunEvents::serverOutputEnded() {
    std::lock_guard<std::mutex> hold(lock);
    if (life.on(LifeEvent::outputEnded) == LifeAction::runEnds) serverEnded = true;
    changed.notify_all();
}

void RunEvents::clientReaderEnded() {
    std::lock_guard<std::mutex> hold(lock);
    clientEnded = true;
    changed.notify_all();
}

void RunEvents::clientGone() {
    std::lock_guard<std::mutex> hold(lock);
    gone = true;
    changed.notify_all();
}

void RunEvents::requestEnd() {
    std::lock_guard<std::mutex> hold(lock);
    endAsked = true;
    life.on(LifeEvent::signalled);
    changed.notify_all();
}

LifeAction RunEvents::serverLife(LifeEvent event) {
    std::lock_guard<std::mutex> hold(lock);
    const LifeAction action = life.on(event);
    changed.notify_all();
    return action;
}

ServerState RunEvents::serverState() const {
    std::lock_guard<std::mutex> hold(lock);
    return life.state();
}

bool RunEvents::endWasRequested() const {
    std::lock_guard<std::mutex> hold(lock);
    return endAsked;
}

bool RunEvents::serverStartFailed() const {
    std::lock_guard<std::mutex> hold(lock);
    return life.startHasFailed();
}

RunEvents::Woken RunEvents::wait(std::optional<std::chrono::milliseconds> period) {
    std::unique_lock<std::mutex> hold(lock);
    auto signalled = [this] { return serverEnded || clientEnded || gone || endAsked; };
    if (period) {
        if (!changed.wait_for(hold, *period, signalled)) return Woken::periodPassed;
    } else {
        changed.wait(hold, signalled);
    }
    // The server's end wins over the client's when both are there; a client that has gone
    // cannot take what a closed one would still be sent.
    return serverEnded   ? Woken::serverEnded
           : gone        ? Woken::clientGone
           : clientEnded ? Woken::clientEnded
                         : Woken::endRequested;
}

RunEvents::Woken RunEvents::waitWhileEnding() {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return life.outputHasEnded() || ending(); });
    return life.outputHasEnded() ? Woken::serverEnded
           : gone                ? Woken::clientGone
                                 : Woken::endRequested;
}

bool RunEvents::waitForServerEnd(bool cutShort,
                                 std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock<std::mutex> hold(lock);
    auto over = [this, cutShort] {
        return life.state() == ServerState::ended || (cutShort && ending());
    };
    if (deadline) {
        changed.wait_until(hold, *deadline, over);
    } else {
        changed.wait(hold, over);
    }
    return life.state() == ServerState::ended;
}

bool RunEvents::waitForSettledServer(
    std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock<std::mutex> hold(lock);
    auto settled = [this] {
        return life.state() == ServerState::running || life.state() == ServerState::ended;
    };
    if (!deadline) {
        changed.wait(hold, settled);
        return true;
    }
    return changed.wait_until(hold, *deadline, settled);
}

}  // namespace varimux
