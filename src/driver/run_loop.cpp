#include "driver/run_loop.h"

#include "diag/log.h"
#include "driver/run_settings.h"
#include "platform/io.h"
#include "platform/priority.h"
#include "process/priorities.h"
#include "process/server_process.h"
#include "rules/translation_file.h"

namespace varimux {

RunLoop::RunLoop(const RunSettings& settings, const TranslationRules& rules, ServerProcess& server,
                 DebugConsole& console, Log& log, PriorityReporter& reporter)
    : settings(settings),
      server(server),
      log(log),
      reporter(reporter),
      restart(server, events, settings, log),
      // A client that no longer takes its lines ends the run as one that closed does.
      outputs(server, platform::standardOutput(), [this] { events.clientReaderEnded(); }),
      clientThreadOutputs(settings, outputs, console),
      serverThreadOutputs(settings, outputs, console),
      clientLineHandler(clientDirection(rules), settings, rules.stringTagsPresent,
                        clientThreadOutputs, console, log, &restart),
      serverLineHandler(serverDirection(rules), settings, rules.stringTagsPresent,
                        serverThreadOutputs, console, log, nullptr) {
    serverReader.setSink(&serverLineHandler);
    serverReader.setOnEnded([this] { events.serverReaderEnded(); });
    clientReader.setSink(&clientLineHandler);
    clientReader.setOnEnded([this] { events.clientReaderEnded(); });
    clientReader.setHandle(platform::standardInput());
}

void RunLoop::startServerReader() {
    serverOutput = server.takeOutput();
    serverReader.setHandle(serverOutput.get());
    serverReader.start();
}

void RunLoop::run(std::optional<unsigned> followPeriodMs) {
    startServerReader();
    clientReader.start();
    std::optional<std::chrono::milliseconds> period;
    if (followPeriodMs) period = std::chrono::milliseconds(*followPeriodMs);

    bool waitingForRestart = false;
    for (;;) {
        switch (events.wait(waitingForRestart, period)) {
            case RunEvents::Woken::serverSlot:
                log.writeLogEntry(eventMark, "Server closed");
                if (waitingForRestart) {
                    // The reader starts here rather than in the start action, so the new
                    // server is read even when it was started before the old reader ended.
                    startServerReader();
                    waitingForRestart = false;
                } else if (events.restartPending()) {
                    serverReader.stop();
                    events.clearServerReaderEnd();
                    serverReader.setHandle(platform::noHandle);
                    serverOutput.reset();
                    waitingForRestart = true;
                } else {
                    return;
                }
                break;
            case RunEvents::Woken::clientSlot:
                log.writeLogEntry(eventMark, "Client closed");
                return;
            case RunEvents::Woken::periodPassed:
                followPriorities();
                break;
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

bool RunLoop::shutDown() {
    log.writeLogEntry(eventMark, settings.terminateHard ? "Stopping server (hard)"
                                                        : "Stopping server communication");
    server.stop(settings.terminateHard);
    log.writeLogEntry(eventMark, "Closing log");
    bool clientEnded = clientReader.stop();
    bool serverEnded = serverReader.stop();
    return clientEnded && serverEnded;
}

}  // namespace varimux
