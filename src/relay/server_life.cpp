#include "relay/server_life.h"

namespace varimux {

LifeAction ServerLife::stop(bool forTheRun) {
    if (forTheRun) endingRun = true;
    if (current != ServerState::running) return LifeAction::refuseStop;
    current = ServerState::stopping;
    return LifeAction::closeInput;
}

LifeAction ServerLife::afterWait(bool childEnded) {
    if (current != ServerState::stopping) return LifeAction::none;
    childDone = childEnded;
    // A hard stop ends what is left of the group even when the process ended by itself;
    // a signal that came during a soft stop's grace means the whole run to end, so the
    // stop turns hard.
    if (hardStop || signalled) return LifeAction::terminateGroup;
    if (childDone) return endIfDone();
    // A let-go server whose output has ended already has nothing more to give.
    current = outputDone ? ServerState::ended : ServerState::letGo;
    return LifeAction::letGo;
}

LifeAction ServerLife::endIfDone() {
    const bool processGone = childDone || current == ServerState::letGo;
    if (!outputDone) return processGone ? LifeAction::awaitOutput : LifeAction::none;
    if (!processGone) return LifeAction::none;
    current = ServerState::ended;
    return LifeAction::stopped;
}

LifeAction ServerLife::on(LifeEvent event) {
    switch (event) {
        case LifeEvent::startAsked:
            // Once the run's end is asked, no server starts: none would be ended.
            if (current != ServerState::ended || endingRun || signalled)
                return LifeAction::refuseStart;
            current = ServerState::starting;
            return LifeAction::startServer;
        case LifeEvent::started:
            current = ServerState::running;
            outputDone = childDone = failedStart = false;
            return LifeAction::none;
        case LifeEvent::startFailed:
            current = ServerState::ended;
            failedStart = true;
            return LifeAction::reportFailure;
        case LifeEvent::stopAsked:
            return stop(false);
        case LifeEvent::runEnding:
            return stop(true);
        case LifeEvent::outputEnded:
            outputDone = true;
            if (current == ServerState::running) return LifeAction::runEnds;
            // The stop's own thread waits for the state to come to its end.
            if (current == ServerState::stopping || current == ServerState::letGo)
                return endIfDone();
            return LifeAction::none;
        case LifeEvent::childEnded:
            return afterWait(true);
        case LifeEvent::graceOver:
            return afterWait(false);
        case LifeEvent::groupEnded:
            if (current != ServerState::stopping) return LifeAction::none;
            childDone = true;
            return endIfDone();
        case LifeEvent::signalled:
            signalled = true;
            return LifeAction::none;
    }
    return LifeAction::none;
}

}  // namespace varimux
