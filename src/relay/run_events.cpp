/*
 * Each report sets its flag or moves the server's life forward under the one lock, then wakes
 * every waiter. All waits go through waitUntil, and they differ only in the predicate they recheck
 * under the lock.
 */
#include "relay/run_events.h"

namespace varimux {

// The predicate is always asked with the lock held. On main's thread the lock is released around
// mainWait so that reporters can take it. The deadline is checked before each sleep.
template <typename Done>
bool RunEvents::waitUntil(std::unique_lock<std::mutex>& hold, std::optional<TimePoint> deadline,
                          Done done) {
    if (mainWait && std::this_thread::get_id() == mainThread) {
        while (!done()) {
            if (deadline && std::chrono::steady_clock::now() >= *deadline) return false;
            hold.unlock();
            mainWait(deadline);
            hold.lock();
        }
        return true;
    }
    if (deadline) return changed.wait_until(hold, *deadline, done);
    changed.wait(hold, done);
    return true;
}

// Called with the lock held. Main, sleeping in mainWait, does not wait on the condition variable,
// so only wakeMain makes it look again.
void RunEvents::notify() {
    changed.notify_all();
    if (wakeMain) wakeMain();
}

// Must run on the thread that will wait as main, because waitUntil compares this id to choose
// mainWait.
void RunEvents::setMainWait(MainWait wait, std::function<void()> wake) {
    std::lock_guard<std::mutex> hold(lock);
    mainWait = std::move(wait);
    wakeMain = std::move(wake);
    mainThread = std::this_thread::get_id();
}

void RunEvents::serverOutputEnded() {
    std::lock_guard<std::mutex> hold(lock);
    // The flag is set only when the server's life says the run ends. Waiters are woken either way
    // so they see the new state.
    if (life.on(LifeEvent::outputEnded) == LifeAction::runEnds) serverEnded = true;
    notify();
}

void RunEvents::clientReaderEnded() {
    std::lock_guard<std::mutex> hold(lock);
    clientEnded = true;
    notify();
}

void RunEvents::clientGone() {
    std::lock_guard<std::mutex> hold(lock);
    gone = true;
    notify();
}

void RunEvents::requestEnd() {
    std::lock_guard<std::mutex> hold(lock);
    endAsked = true;
    life.on(LifeEvent::signalled);
    notify();
}

// Changes no flag. It only wakes waiters, so that waitForProcessEnd asks its ended() again.
void RunEvents::processEnded() {
    std::lock_guard<std::mutex> hold(lock);
    notify();
}

LifeAction RunEvents::serverLife(LifeEvent event) {
    std::lock_guard<std::mutex> hold(lock);
    const LifeAction action = life.on(event);
    notify();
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

bool RunEvents::runIsEnding() const {
    std::lock_guard<std::mutex> hold(lock);
    return ending();
}

bool RunEvents::serverStartFailed() const {
    std::lock_guard<std::mutex> hold(lock);
    return life.startHasFailed();
}

RunEvents::Woken RunEvents::wait(std::optional<std::chrono::milliseconds> period) {
    std::unique_lock<std::mutex> hold(lock);
    auto signalled = [this] { return serverEnded || clientEnded || gone || endAsked; };
    std::optional<TimePoint> deadline;
    if (period) deadline = std::chrono::steady_clock::now() + *period;
    if (!waitUntil(hold, deadline, signalled)) return Woken::periodPassed;
    // The server's end wins over the client's when both are there; a client that has gone
    // cannot take what a closed one would still be sent.
    return serverEnded   ? Woken::serverEnded
           : gone        ? Woken::clientGone
           : clientEnded ? Woken::clientEnded
                         : Woken::endRequested;
}

RunEvents::Woken RunEvents::waitWhileEnding() {
    std::unique_lock<std::mutex> hold(lock);
    // clientEnded is not part of this predicate, since the client has already closed.
    waitUntil(hold, std::nullopt, [this] { return life.outputHasEnded() || ending(); });
    return life.outputHasEnded() ? Woken::serverEnded
           : gone                ? Woken::clientGone
                                 : Woken::endRequested;
}

bool RunEvents::waitForServerEnd(bool cutShort, std::optional<TimePoint> deadline) {
    std::unique_lock<std::mutex> hold(lock);
    waitUntil(hold, deadline, [this, cutShort] {
        return life.state() == ServerState::ended || (cutShort && ending());
    });
    // The state is read again after the wait. A wait cut short or past its deadline is true only
    // if the server ended anyway.
    return life.state() == ServerState::ended;
}

bool RunEvents::waitForProcessEnd(const std::function<bool()>& ended, TimePoint deadline) {
    std::unique_lock<std::mutex> hold(lock);
    return waitUntil(hold, deadline, ended);
}

bool RunEvents::waitForSettledServer(std::optional<TimePoint> deadline) {
    std::unique_lock<std::mutex> hold(lock);
    // Any state other than running or ended keeps the wait going.
    return waitUntil(hold, deadline, [this] {
        return life.state() == ServerState::running || life.state() == ServerState::ended;
    });
}

}  // namespace varimux
