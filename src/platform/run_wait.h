#pragma once

#include <chrono>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/control_signals.h"
#include "platform/handle.h"
#ifdef _WIN32
#include <deque>
#include <mutex>
#else
#include "platform/wake_pipe_posix.h"
#endif

namespace varimux::platform {

// What main's wait came back with; several may come at once.
struct RunWaitResult {
    std::vector<ControlEvent> events;  // control events taken, in the order they came
    // A job-control stop (Ctrl+Z, a background job's use of the terminal) waits for
    // takeStop; which one it is.
    std::optional<ControlType> stopWaiting;
    bool outputClosed = false;  // nobody reads the watched output any more
    bool childEnded = false;    // the watched child's end can be seen
};

// Main's one wait in a run: the control events, a wake from any other thread, the end of
// the readers of the client's output and the server's end, with a timeout; it reaps the
// children let go as they end. On POSIX one poll over a signalfd, a wake pipe, the output
// and the children's process descriptors, with
// the signals blocked in every thread from the construction on (made before any other
// thread); on Windows one WaitForMultipleObjects over the console handler's event and the
// wake event. One at a time, on main.
class RunWait {
  public:
    RunWait();
    ~RunWait();
    RunWait(const RunWait&) = delete;
    RunWait& operator=(const RunWait&) = delete;

    // Takes the control events from here on; the system's reason when it cannot.
    std::error_code open();
    // Any thread: the wait under way, or the next, returns at once.
    void wake();
    // Sleeps until something comes, a wake, or the timeout (none: no limit). output:
    // watched until its readers' end has been told once (noHandle: none); childEnd: what
    // becomes ready once the child has ended (noHandle: none).
    RunWaitResult wait(std::optional<std::chrono::milliseconds> timeout, Handle output,
                       Handle childEnd);
    // Lets the stop that waits take Varimux: it returns once Varimux goes on again; a
    // continuation that came first, or a group the system would not stop (orphaned),
    // leaves Varimux running.
    void takeStop();

  private:
#ifdef _WIN32
    static int __stdcall route(unsigned long type);
    Handle eventsReady = noHandle;
    Handle woken = noHandle;
#else
    int signals = -1;  // the signalfd of the events that are read
    int stops = -1;    // the stops' signalfd: watched, never read, so a continuation drops them
    WakePipe wakeUp;
    bool outputDone = false;
#endif
};

// True when the read end of a pipe still has a writer; false once every writer has gone,
// or where the system cannot tell without reading (Windows).
bool pipeStillWritten(Handle readEnd);

// True when a stop of Varimux would take effect: its process group is not orphaned
// (somebody outside it, in its session, can continue it).
bool canBeStopped();

// Ends Varimux by the signal, as its default action does (no core dump), once the run is in
// order; returns only where the system has no such signal (0, or Windows).
void endBySignal(int signal);

}  // namespace varimux::platform
