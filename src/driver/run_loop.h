#pragma once

#include <optional>

#include "platform/handle.h"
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

// The running relay: one reader per side, the wait for either side's end, the restart
// of a stopped server, and the ordered shutdown.
class RunLoop {
  public:
    RunLoop(const RunSettings& settings, const TranslationRules& rules, ServerProcess& server,
            DebugConsole& console, Log& log, PriorityReporter& reporter);

    // Starts both readers and returns when a side has closed. With a follow period the
    // server's priorities follow Varimux's own at that pace.
    void run(std::optional<unsigned> followPeriodMs);
    // False when a reader could not be made to end: the process must then end at once.
    bool shutDown();

  private:
    void startServerReader();
    void followPriorities();

    const RunSettings& settings;
    ServerProcess& server;
    Log& log;
    PriorityReporter& reporter;
    RunEvents events;
    ServerRestart restart;
    OutputWriter clientThreadOutputs;
    OutputWriter serverThreadOutputs;
    LineHandler clientLineHandler;
    LineHandler serverLineHandler;
    platform::OwnedHandle serverOutput;
    LineReader serverReader;
    LineReader clientReader;
    bool serverReaderRunning = false;
};

}  // namespace varimux
