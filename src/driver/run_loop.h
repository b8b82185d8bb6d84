#pragma once

#include <optional>
#include <thread>

#include "platform/handle.h"
#include "platform/hangup_watch.h"
#include "relay/line_handler.h"
#include "relay/line_reader.h"
#include "relay/outputs.h"
#include "relay/rule_actions.h"
#include "relay/run_events.h"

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
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Starts both readers and returns when the run ends: a side closed, or an end was
    // asked for. With a follow period the server's priorities follow Varimux's own at
    // that pace.
    void run(std::optional<unsigned> followPeriodMs);
    // Passes the end of input to the server, relays its output until it ends or the
    // grace runs out, stops the server and then the readers. False when a reader could
    // not be made to end: the process must then end at once.
    bool shutDown();
    // The server's exit status when its end ended the run, otherwise 0.
    int exitStatus() const { return serverEndedRun ? serverStatus.value_or(0) : 0; }

  private:
    void startServerReader();
    void readNewServer();
    void followPriorities();
    void stopHangupWatch();

    const RunSettings& settings;
    const RelaySettings relay;
    ServerProcess& server;
    Log& log;
    PriorityReporter& reporter;
    RunEvents& events;
    ServerRestart restart;
    SharedOutputs outputs;
    OutputWriter clientThreadOutputs;
    OutputWriter serverThreadOutputs;
    LineHandler clientLineHandler;
    LineHandler serverLineHandler;
    platform::OwnedHandle serverOutput;
    LineReader serverReader;
    LineReader clientReader;
    platform::HangupWatch hangupWatch;
    std::thread hangupWatcher;
    bool serverEndedRun = false;
    std::optional<int> serverStatus;
};

}  // namespace varimux
