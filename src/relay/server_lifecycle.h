#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

#include "process/command_line.h"
#include "process/server_child.h"
#include "process/server_start.h"
#include "relay/action_table.h"
#include "relay/run_events.h"

namespace varimux {

class Log;

// The reading of the server's output, which the run keeps beside the client's.
class ServerOutputReading {
  public:
    virtual ~ServerOutputReading() = default;
    // Reads the output of the server just started, once the last one's has ended; false
    // when no reader could be made.
    virtual bool readServerOutput() = 0;
    // Asks the read to end at once, and the output to close when it has; with
    // relayWaiting, what the pipe holds already is relayed first. The read's end is told
    // as the output's end.
    virtual void dropServerOutput(bool relayWaiting) = 0;
};

// What a stop or a start needs of the run's settings.
struct LifecycleSettings {
    ServerCommand command;
    bool terminateHard = false;
    std::chrono::milliseconds grace;  // for the server to end before a stop lets it go
};

// Why the server is being stopped for good.
enum class RunEnd { serverEnded, clientEnded, clientGone, signalled };

// Carries out the server's life as RunEvents decides it: a rule's stop and start on the
// client's thread, and the run's own stop on main's. A stop is the same whoever asks: its
// log entry, the end of input, the grace, the group ended or the server let go, and its
// output read to the end, so everything a stopped server wrote reaches the client before
// anything of the next one's. Only the grace is timed; every other wait sleeps until the
// event it waits for.
class ServerLifecycle final : public ServerControl {
  public:
    ServerLifecycle(ServerChild& server, RunEvents& events, LifecycleSettings settings, Log& log,
                    ServerOutputReading& reading, std::function<void()> tellClientStartFailed);

    // Starts a server, told as notice says, and moves its life on; a failure is told to
    // the client. Its output is for the caller to read: the run's first server's once the
    // run starts, so that what is told of the start comes before the server's first line.
    ServerStart start(StartNotice notice);

    // A rule's stop, in two steps: the server counts as stopping before what the client
    // sent so far reaches it, so that a server which ends on those lines is taken as
    // stopped, not as ending the run; false when no server runs to stop.
    bool prepareStop() override;
    // Then the stop itself; false when the server did not end in time and was let go.
    bool stopServerAction() override;
    // Starts a stopped server again; a server that runs is left alone.
    StartOutcome startServerAction() override;
    // No server takes the client's lines: a rule stopped it, or the start after failed.
    bool serverStoppedByRule() const override { return stoppedByRule; }
    bool serverInputOpen() const override { return server.inputOpen(); }

    // The run's stop of the server. A client that closed its input gets all the server
    // writes until the server's output ends, with no timer; a client gone has the output
    // closed at once; a signal ends the group after the grace, and no wait goes past the
    // deadline; a rule's stop or start under way settles first (its own grace bounds it).
    void endRun(RunEnd why, std::optional<std::chrono::steady_clock::time_point> deadline);
    // Logs the end of the server held now, once it has come, ahead of its stop.
    void tellServerEnd();
    // The run's exit status as the server's life leaves it: the last server's, 1 when the
    // last start failed, 0 when it was let go.
    int exitStatus() const;
    // The signal that ended the last server, 0 for none.
    int exitSignal() const { return lastEnd ? lastEnd->signal : 0; }

  private:
    // From the closed input to the end of the server's life, as the life decides it.
    void finishStop(bool forTheRun, std::optional<std::chrono::steady_clock::time_point> deadline);
    void logEnd(const ServerEnd& end);

    ServerChild& server;
    RunEvents& events;
    const LifecycleSettings settings;
    Log& log;
    ServerOutputReading& reading;
    std::function<void()> tellClientStartFailed;
    bool stoppedByRule = false;
    std::optional<ServerEnd> lastEnd;
    std::atomic<bool> endTold{false};  // the current server's end is in the log
};

}  // namespace varimux
