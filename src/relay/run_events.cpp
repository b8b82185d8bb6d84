#include "relay/run_events.h"

namespace varimux {

void RunEvents::serverReaderEnded() {
    std::lock_guard<std::mutex> hold(lock);
    serverEnded = true;
    changed.notify_all();
}

void RunEvents::clientReaderEnded() {
    std::lock_guard<std::mutex> hold(lock);
    clientEnded = true;
    changed.notify_all();
}

void RunEvents::setRestartEvent() {
    std::lock_guard<std::mutex> hold(lock);
    restartSignalled = true;
    changed.notify_all();
}

bool RunEvents::requestRestart() {
    std::lock_guard<std::mutex> hold(lock);
    if (restarting) return false;
    restarting = true;
    return true;
}

bool RunEvents::restartAwaitsStart() const {
    std::lock_guard<std::mutex> hold(lock);
    return restarting && !restartSignalled;
}

bool RunEvents::restartPending() const {
    std::lock_guard<std::mutex> hold(lock);
    return restarting;
}

void RunEvents::clearServerReaderEnd() {
    std::lock_guard<std::mutex> hold(lock);
    serverEnded = false;
}

bool RunEvents::waitForServerReaderEnd(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_until(hold, deadline, [this] { return serverEnded; });
}

RunEvents::Woken RunEvents::wait(bool slot0IsRestartEvent,
                                 std::optional<std::chrono::milliseconds> period) {
    std::unique_lock<std::mutex> hold(lock);
    auto signalled = [&] {
        return (slot0IsRestartEvent ? restartSignalled : serverEnded) || clientEnded;
    };
    if (period) {
        if (!changed.wait_for(hold, *period, signalled)) return Woken::periodPassed;
    } else {
        changed.wait(hold, signalled);
    }
    // Slot 0 wins when both are signalled, as the lower slot of a wait set does.
    if (slot0IsRestartEvent && restartSignalled) {
        restartSignalled = false;
        restarting = false;
        return Woken::serverSlot;
    }
    if (!slot0IsRestartEvent && serverEnded) return Woken::serverSlot;
    return Woken::clientSlot;
}

}  // namespace varimux
