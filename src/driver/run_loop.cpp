#include "driver/run_loop.h"

#include <chrono>
#include <string>

#include "diag/log.h"
#include "diag/tell_user.h"
#include "driver/run_settings.h"
#include "platform/io.h"
#include "platform/priority.h"
#include "process/priorities.h"
#include "process/server_process.h"
#include "rules/translation_file.h"

namespace varimux {

RunLoop::RunLoop(const RunSettings& settings, const TranslationRules& rules, ServerProcess& server,
                 RunEvents& events, DebugConsole& console, Log& log, PriorityReporter& reporter)
    : settings(settings),
      relay(relaySettings(settings)),
      server(server),
      log(log),
      reporter(reporter),
      events(events),
      restart(server, events, {serverCommand(settings), settings.terminateHard, settings.stopGrace},
              log, [this] { readNewServer(); }),
      serverInput(server),
      clientOutput(platform::standardOutput()),
      outputs(serverInput, clientOutput, [this] { this->events.clientGone(); }),
      clientThreadOutputs(relay, outputs, console),
      serverThreadOutputs(relay, outputs, console),
      clientLineHandler(clientDirection(rules), relay, rules.stringTagsPresent, clientThreadOutputs,
                        console, log, &restart),
      serverLineHandler(serverDirection(rules), relay, rules.stringTagsPresent, serverThreadOutputs,
                        console, log, nullptr) {
    serverReader.setSink(&serverLineHandler);
    serverReader.setOnEnded([this] { this->events.serverReaderEnded(); });
    clientReader.setSink(&clientLineHandler);
    clientReader.setOnEnded([this] { this->events.clientReaderEnded(); });
    clientReader.setHandle(platform::standardInput());
}

void RunLoop::startServerReader() {
    serverOutput = server.takeOutput();
    serverReader.setHandle(serverOutput.get());
    events.serverReaderStarting();
    if (!serverReader.start()) events.serverReaderEnded();
}

void RunLoop::readNewServer() {
    // The stopped server's lines already read reach the client before the new server's;
    // only its read is cut short.
    serverReader.stop();
    startServerReader();
}

void RunLoop::dropServerOutput() {
    // Nothing the server writes can be delivered any more: it learns so at once, as it
    // would from a pipeline's reader that has gone.
    serverReader.stop();
    serverOutput.reset();
}

RunEvents::Woken RunLoop::run(std::optional<std::chrono::milliseconds> followPeriod) {
    startServerReader();
    clientReader.start();
    clientOutputWatcher.emplace(events);
    for (;;) {
        const RunEvents::Woken woken = events.wait(followPeriod);
        switch (woken) {
            case RunEvents::Woken::periodPassed:
                followPriorities();
                break;
            case RunEvents::Woken::serverReplaced:
            case RunEvents::Woken::serverEnded:
                log.writeLogEntry(eventMark, "Server closed");
                // A replaced server's end leaves the run going with the new one.
                if (woken == RunEvents::Woken::serverEnded) return woken;
                break;
            case RunEvents::Woken::clientEnded:
            case RunEvents::Woken::clientGone:
                log.writeLogEntry(eventMark, "Client closed");
                return woken;
            case RunEvents::Woken::endRequested:
                return woken;
        }
    }
}

void RunLoop::followPriorities() {
    platform::PriorityClass ownClass = platform::currentPriorityClass();
    int ownThreadPriority = platform::currentThreadPriority();
    if (ownClass != server.priorityClass()) {
        reporter.reportPriorityClass(ownClass, server.setPriorityClass(ownClass));
    }
    if (ownThreadPriority != server.threadPriority()) {
        reporter.reportThreadPriority(ownThreadPriority,
                                      server.setThreadPriority(ownThreadPriority));
    }
}

bool RunLoop::shutDown(RunEvents::Woken end) {
    using Woken = RunEvents::Woken;
    log.writeLogEntry(eventMark, settings.terminateHard || end == Woken::endRequested
                                     ? "Stopping server (hard)"
                                     : "Stopping server communication");
    server.closeInput();
    // A client that closed its input may still read: the server's output reaches it for
    // as long as the server writes, with no timer, unless the client goes or a signal
    // ends the run meanwhile.
    if (end == Woken::clientEnded) end = events.waitWhileEnding();
    clientOutputWatcher.reset();
    if (end == Woken::clientGone) dropServerOutput();
    // Whoever signals Varimux means the whole run: the server's group ends after the
    // grace, hard stop or not.
    const bool signalled = end == Woken::endRequested;
    const ServerStop stopped = server.stop(settings.terminateHard || signalled, settings.stopGrace);
    serverStatus = stopped.status;
    if (stopped.letGoProcessId != 0) {
        logServerLetGo(stopped.letGoProcessId, log);
        tellUser("the server (process " + std::to_string(stopped.letGoProcessId) +
                 ") did not end within " + std::to_string(settings.stopGrace.count()) +
                 " ms and was left running");
    }
    // In the file when this returns, with everything before it: the readers' end may wait
    // long, and a closing console ends the process within a few seconds.
    log.writeLogEntry(eventMark, "Closing log");
    // Lines already read are written, so a reader's end can wait on a slow client, except
    // where a signal ends the run: whoever sent it means the run to end now.
    std::optional<std::chrono::milliseconds> readerWait;
    if (signalled) readerWait = settings.stopGrace;
    bool clientEnded = clientReader.stop(readerWait);
    bool serverEnded = serverReader.stop(readerWait);
    return clientEnded && serverEnded;
}

}  // namespace varimux
