#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

#include "process/command_line.h"

namespace varimux {

class Log;
class RunEvents;
class ServerProcess;

// Names a server that a stop let go, still running, in the log.
void logServerLetGo(std::uint32_t processId, Log& log);

// What a restart needs of the run's settings.
struct RestartSettings {
    ServerCommand command;
    bool terminateHard = false;
    std::chrono::milliseconds grace;  // for the server to end before a stop lets it go
};

// Stops the server and starts it again without ending the run. The restart's state is
// kept by RunEvents; reading the new server is the run loop's, which it is asked for
// through readNewServer.
class ServerRestart {
  public:
    ServerRestart(ServerProcess& server, RunEvents& events, RestartSettings settings, Log& log,
                  std::function<void()> readNewServer)
        : server(server),
          events(events),
          settings(std::move(settings)),
          log(log),
          readNewServer(std::move(readNewServer)) {}

    // Marks the server as stopping before what the client sent so far reaches it, so
    // that a server which ends on those lines is taken as stopped, not as ending the run.
    // False when no server is running to stop: one was stopped already, or the run ends.
    bool prepareStop();
    // Stops the server, once prepareStop said there is one to stop. False when it did not
    // end in time and was let go.
    bool stopServerAction();
    enum class StartOutcome { started, notStopped, failed };
    // Starts a stopped server again; a server that runs is left alone.
    StartOutcome startServerAction();
    // A rule stopped the server and no start has succeeded since: nothing takes the
    // client's lines. Asked on the client's thread, which alone stops and starts.
    bool serverStoppedByRule() const { return stoppedByRule; }

  private:
    ServerProcess& server;
    RunEvents& events;
    const RestartSettings settings;
    Log& log;
    std::function<void()> readNewServer;
    bool stoppedByRule = false;
};

}  // namespace varimux
