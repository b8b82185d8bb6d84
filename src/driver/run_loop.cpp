#include "driver/run_loop.h"

#include <algorithm>
#include <chrono>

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
      clientThreadOutputs(settings, server, platform::standardOutput(), console),
      serverThreadOutputs(settings, server, platform::standardOutput(), console),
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
    serverReaderRunning = serverReader.start();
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
                    serverReaderRunning = false;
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
    std::uint32_t ownClass = platform::currentPriorityClass();
    int ownThreadPriority = platform::currentThreadPriority();
    if (ownClass != server.priorityClass()) {
        server.setPriorityClass(ownClass);
        reporter.reportPriorityClass(ownClass);
    }
    if (ownThreadPriority != server.threadPriority()) {
        server.setThreadPriority(ownThreadPriority);
        reporter.reportThreadPriority(ownThreadPriority);
    }
}

bool RunLoop::shutDown() {
    log.writeLogEntry(eventMark, settings.terminateHard ? "Stopping server (hard)"
                                                        : "Stopping server communication");
    // The server learns that no more input comes and gets its grace to answer what it
    // has; its output is relayed meanwhile, up to its end.
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(ServerProcess::stopWaitMs);
    server.closeInput();
    if (serverReaderRunning) events.waitForServerReaderEnd(deadline);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    server.stop(
        settings.terminateHard,
        static_cast<std::uint32_t>(std::max<std::chrono::milliseconds::rep>(0, left.count())));
    log.writeLogEntry(eventMark, "Closing log");
    bool clientEnded = clientReader.stop();
    bool serverEnded = serverReader.stop();
    return clientEnded && serverEnded;
}

}  // namespace varimux
