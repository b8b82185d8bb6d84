#pragma once

namespace varimux {

// Where the server is in its life. A run starts one; a rule's "<stop>" or the run's end
// stops it; a rule's "<start>" starts the next once the last has ended or been let go.
enum class ServerState {
    starting,
    running,
    stopping,  // its input closed: it has the grace to end, its output is read to the end
    letGo,     // it outlived a soft stop: what it wrote is relayed, then its pipes close
    ended,     // none runs: its end is told, or its start failed
};

// What moves the server's life on, from whichever thread sees it.
enum class LifeEvent {
    startAsked,   // a rule's "<start>"
    started,      // the start asked for worked
    startFailed,  // ... or did not
    stopAsked,    // a rule's "<stop>"
    runEnding,    // the run ends: the server is stopped for good
    outputEnded,  // the server's output was read to its end, or its read ended by a let go
    childEnded,   // the server's process ended within the grace
    graceOver,    // the grace passed and the process runs on
    groupEnded,   // the process and its group were ended, as a hard stop asked
    signalled,    // a signal asked the run to end
};

// What the one who saw the event does next; each is a step of the stop or start that
// thread is carrying out, or tells the thread that waits for the run's end.
enum class LifeAction {
    none,
    refuseStart,     // a server runs or is on its way: none is started beside it
    refuseStop,      // none runs: nothing to stop
    startServer,     // then started or startFailed
    reportFailure,   // the start failed: told to the client and the log
    closeInput,      // then the grace for the process to end
    terminateGroup,  // a hard stop: the process, if still there, and its group end
    letGo,           // the grace is over and the stop soft: the process is let go
    awaitOutput,     // the process has ended: its output is still read to the end
    stopped,         // the server's life is over: its end is told
    runEnds,         // the server in use ended by itself: the run ends
};

// The server's life as a value: events in, what to do out, no process or thread touched,
// so every sequence can be checked without one. The owner keeps it under its lock.
class ServerLife {
  public:
    // hard: a stop ends the process and its group once the grace is over.
    explicit ServerLife(bool hard) : hardStop(hard) {}

    LifeAction on(LifeEvent event);
    ServerState state() const { return current; }
    // The stop under way is the run's, not a rule's.
    bool runIsEnding() const { return endingRun; }
    bool outputHasEnded() const { return outputDone; }
    // The last start failed and none has worked since.
    bool startHasFailed() const { return failedStart; }

  private:
    LifeAction stop(bool forTheRun);
    LifeAction afterWait(bool childEnded);
    // Both the process and its output have ended, or the output of a let-go one.
    LifeAction endIfDone();

    ServerState current = ServerState::starting;
    bool hardStop;
    bool endingRun = false;
    bool signalled = false;
    bool outputDone = false;
    bool childDone = false;
    bool failedStart = false;
};

}  // namespace varimux
