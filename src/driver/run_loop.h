#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "platform/handle.h"
#include "relay/line_handler.h"
#include "relay/line_reader.h"
#include "relay/outputs.h"
#include "relay/run_events.h"
#include "relay/server_lifecycle.h"

namespace varimux {

namespace platform {
class RunWait;
}

class ControlSignalHandler;
class DebugConsole;
class Log;
class PriorityReporter;
class ServerProcess;
struct RunSettings;
struct TranslationRules;

// The running relay: one reader per side, main's one wait (the signals, the client's
// output closing, the server's end, the run's events), and the ordered shutdown. It reads
// each server the server's life starts.
class RunLoop : private ServerOutputReading {
  public:
    RunLoop(const RunSettings& settings, const TranslationRules& rules, ServerProcess& server,
            RunEvents& events, DebugConsole& console, Log& log, PriorityReporter& reporter,
            platform::RunWait& wait, ControlSignalHandler& signals);
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The run's first server, announced in the log and on the console when one is given.
    ServerStart startServer(DebugConsole* console) {
        return lifecycle.start({.announce = true, .console = console});
    }
    // Starts both readers and returns what ended the run: the server's end, the client's
    // (closed or gone), or an end asked for. With a follow period the server's priorities
    // follow Varimux's own at that pace.
    RunEvents::Woken run(std::optional<std::chrono::milliseconds> followPeriod);
    // Ends the run as a pipe would (see ServerLifecycle::endRun), then the readers: lines
    // already read are written, with no limit unless a signal ended the run, whose grace
    // bounds the whole end. False when a reader could not be made to end in time: the
    // process must then end at once.
    bool shutDown(RunEvents::Woken end);
    // The run's exit status as the server's life left it; 1 when the run lacked something
    // it needed.
    int exitStatus() const { return resourceLacking ? 1 : lifecycle.exitStatus(); }
    // The signal that ended the last server, 0 for none.
    int exitSignal() const { return resourceLacking ? 0 : lifecycle.exitSignal(); }

  private:
    bool readServerOutput() override;
    void dropServerOutput(bool relayWaiting) override;
    void followPriorities();
    // Main's wait, until something it watches comes or until; carries out what came.
    void waitAWhile(std::optional<RunEvents::TimePoint> until);
    // Says what the run cannot do for want of a resource, and ends it in order.
    void endForWant(std::string_view what, std::error_code why);

    const RunSettings& settings;
    const RelaySettings relay;
    ServerProcess& server;
    Log& log;
    PriorityReporter& reporter;
    RunEvents& events;
    platform::RunWait& wait;
    ControlSignalHandler& signals;
    std::uint32_t endToldOf = 0;  // the server whose end main's wait has told
    ServerInputSink serverInput;
    HandleSink clientOutput;
    SharedOutputs outputs;
    ServerLifecycle lifecycle;
    OutputWriter clientThreadOutputs;
    OutputWriter serverThreadOutputs;
    LineHandler clientLineHandler;
    LineHandler serverLineHandler;
    std::mutex outputLock;  // main looks at the output while its reader may close it
    platform::OwnedHandle serverOutput;
    LineReader serverReader;
    LineReader clientReader;
    std::atomic<bool> resourceLacking{false};
};

}  // namespace varimux
