#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <system_error>

#include "driver/client_output_watcher.h"
#include "platform/handle.h"
#include "relay/line_handler.h"
#include "relay/line_reader.h"
#include "relay/outputs.h"
#include "relay/run_events.h"
#include "relay/server_lifecycle.h"

namespace varimux {

class DebugConsole;
class Log;
class PriorityReporter;
class ServerProcess;
struct RunSettings;
struct TranslationRules;

// The running relay: one reader per side, the wait for the end of the run, and the
// ordered shutdown. It reads each server the server's life starts.
class RunLoop : private ServerOutputReading {
  public:
    RunLoop(const RunSettings& settings, const TranslationRules& rules, ServerProcess& server,
            RunEvents& events, DebugConsole& console, Log& log, PriorityReporter& reporter);
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Starts both readers and returns what ended the run: the server's end, the client's
    // (closed or gone), or an end asked for. With a follow period the server's priorities
    // follow Varimux's own at that pace.
    RunEvents::Woken run(std::optional<std::chrono::milliseconds> followPeriod);
    // Ends the run as a pipe would (see ServerLifecycle::endRun), then the readers: lines
    // already read are written, with no limit unless a signal ended the run, whose grace
    // bounds the whole end. False when a reader, or a rule's stop under way, could not be
    // made to end in time: the process must then end at once.
    bool shutDown(RunEvents::Woken end);
    // The run's exit status as the server's life left it; 1 when the run lacked something
    // it needed.
    int exitStatus() const { return resourceLacking ? 1 : lifecycle.exitStatus(); }

  private:
    bool readServerOutput() override;
    void dropServerOutput(bool relayWaiting) override;
    void followPriorities();
    // Says what the run cannot do for want of a resource, and ends it in order.
    void endForWant(const std::string& what, std::error_code why);

    const RunSettings& settings;
    const RelaySettings relay;
    ServerProcess& server;
    Log& log;
    PriorityReporter& reporter;
    RunEvents& events;
    ServerInputSink serverInput;
    HandleSink clientOutput;
    SharedOutputs outputs;
    ServerLifecycle lifecycle;
    OutputWriter clientThreadOutputs;
    OutputWriter serverThreadOutputs;
    LineHandler clientLineHandler;
    LineHandler serverLineHandler;
    platform::OwnedHandle serverOutput;
    LineReader serverReader;
    LineReader clientReader;
    std::optional<ClientOutputWatcher> clientOutputWatcher;
    std::atomic<bool> resourceLacking{false};
};

}  // namespace varimux
