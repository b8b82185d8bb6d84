#pragma once

#include <chrono>
#include <optional>

#include "driver/client_output_watcher.h"
#include "platform/handle.h"
#include "relay/line_handler.h"
#include "relay/line_reader.h"
#include "relay/outputs.h"
#include "relay/run_events.h"
#include "relay/server_restart.h"

namespace varimux {

class DebugConsole;
class Log;
class PriorityReporter;
class ServerProcess;
struct RunSettings;
struct TranslationRules;

// The running relay: one reader per side, the wait for the end of the run, the reading
// of a restarted server, and the ordered shutdown.
class RunLoop {
  public:
    RunLoop(const RunSettings& settings, const TranslationRules& rules, ServerProcess& server,
            RunEvents& events, DebugConsole& console, Log& log, PriorityReporter& reporter);
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Starts both readers and returns what ended the run: the server's end, the client's
    // (closed or gone), or an end asked for. With a follow period the server's priorities
    // follow Varimux's own at that pace.
    RunEvents::Woken run(std::optional<std::chrono::milliseconds> followPeriod);
    // Ends the run as a pipe would. A client that closed its input gets all the server
    // writes until the server ends. A client gone closes the server's output at once. An
    // end asked for gives the server its grace to end and then ends its whole group. Then
    // the server is stopped (the grace, then a hard stop or let go), and the readers.
    // False when a reader could not be made to end: the process must then end at once.
    bool shutDown(RunEvents::Woken end);
    // How the server ended, when it did by the end of the run; 0 when it was let go.
    int exitStatus() const { return serverStatus.value_or(0); }

  private:
    void startServerReader();
    void readNewServer();
    void dropServerOutput();
    void followPriorities();

    const RunSettings& settings;
    const RelaySettings relay;
    ServerProcess& server;
    Log& log;
    PriorityReporter& reporter;
    RunEvents& events;
    ServerRestart restart;
    ServerInputSink serverInput;
    HandleSink clientOutput;
    SharedOutputs outputs;
    OutputWriter clientThreadOutputs;
    OutputWriter serverThreadOutputs;
    LineHandler clientLineHandler;
    LineHandler serverLineHandler;
    platform::OwnedHandle serverOutput;
    LineReader serverReader;
    LineReader clientReader;
    std::optional<ClientOutputWatcher> clientOutputWatcher;
    std::optional<int> serverStatus;
};

}  // namespace varimux
