#include "relay/run_events.h"

namespace varimux {

void RunEvents::serverReaderEnded() {
    std::lock_guard<std::mutex> hold(lock);
    readerEnded = true;
    if (state == State::running) {
        serverEnded = true;
    } else if (state != State::ending) {
        ++serversReplaced;
    }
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
    changed.notify_all();
}

bool RunEvents::beginStop() {
    std::lock_guard<std::mutex> hold(lock);
    if (state != State::running) return false;
    // A server that ended on its own a moment ago, before main took up its end, is
    // stopped all the same: its end is that of a stopped server now.
    if (serverEnded) {
        serverEnded = false;
        ++serversReplaced;
    }
    state = State::stopping;
    return true;
}

void RunEvents::stopDone() {
    std::lock_guard<std::mutex> hold(lock);
    if (state == State::stopping) state = State::awaitingStart;
    changed.notify_all();
}

bool RunEvents::beginStart() {
    std::lock_guard<std::mutex> hold(lock);
    if (state != State::awaitingStart) return false;
    state = State::starting;
    return true;
}

void RunEvents::startFailed() {
    std::lock_guard<std::mutex> hold(lock);
    if (state == State::starting) state = State::awaitingStart;
    changed.notify_all();
}

void RunEvents::serverReaderStarting() {
    std::lock_guard<std::mutex> hold(lock);
    readerEnded = false;
    if (state != State::starting) return;
    state = State::running;
    ++serversReplaced;
    changed.notify_all();
}

void RunEvents::endRun(std::unique_lock<std::mutex>& hold) {
    // Servers replaced meanwhile are not told any more; a start waiting for that goes on.
    serversReplaced = 0;
    changed.notify_all();
    changed.wait(hold, [this] { return state != State::stopping && state != State::starting; });
    state = State::ending;
}

RunEvents::Woken RunEvents::wait(std::optional<std::chrono::milliseconds> period) {
    std::unique_lock<std::mutex> hold(lock);
    takingUp = false;
    changed.notify_all();
    auto signalled = [this] {
        return serversReplaced > 0 || serverEnded || clientEnded || gone || endAsked;
    };
    if (period) {
        if (!changed.wait_for(hold, *period, signalled)) return Woken::periodPassed;
    } else {
        changed.wait(hold, signalled);
    }
    if (serversReplaced > 0) {
        --serversReplaced;
        takingUp = true;
        return Woken::serverReplaced;
    }
    // The server's end wins over the client's when both are there, as before; a client
    // that has gone cannot take what a closed one would still be sent.
    Woken cause = serverEnded   ? Woken::serverEnded
                  : gone        ? Woken::clientGone
                  : clientEnded ? Woken::clientEnded
                                : Woken::endRequested;
    endRun(hold);
    return cause;
}

RunEvents::Woken RunEvents::waitWhileEnding() {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return readerEnded || gone || endAsked; });
    return readerEnded ? Woken::serverEnded : gone ? Woken::clientGone : Woken::endRequested;
}

bool RunEvents::waitForServerReaderEndTakenUp(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_until(hold, deadline,
                              [this] { return readerEnded && serversReplaced == 0 && !takingUp; });
}

}  // namespace varimux
