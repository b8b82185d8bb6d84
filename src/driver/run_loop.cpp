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
                 RunEvents& events, DebugConsole& console, Log& log, PriorityReporter& reporter)
    : settings(settings),
      relay(relaySettings(settings)),
      server(server),
      log(log),
      reporter(reporter),
      events(events),
      restart(server, events, {serverCommand(settings), settings.terminateHard}, log,
              [this] { readNewServer(); }),
      // A client that no longer takes its lines ends the run as one that closed does.
      outputs(server, platform::standardOutput(), [this] { this->events.clientReaderEnded(); }),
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

RunLoop::~RunLoop() {
    stopHangupWatch();
}

void RunLoop::stopHangupWatch() {
    hangupWatch.cancel();
    if (hangupWatcher.joinable()) hangupWatcher.join();
}

void RunLoop::startServerReader() {
    serverOutput = server.takeOutput();
    serverReader.setHandle(serverOutput.get());
    events.serverReaderStarting();
    if (!serverReader.start()) events.serverReaderEnded();
}

void RunLoop::readNewServer() {
    // A stopped server that lingers is read no more, so the new server is read now. A
    // reader that cannot be made to end would share its line handler with the next.
    if (!serverReader.stop()) platform::exitProcessNow(1);
    startServerReader();
}

void RunLoop::run(std::optional<unsigned> followPeriodMs) {
    using Clock = std::chrono::steady_clock;
    startServerReader();
    clientReader.start();
    hangupWatcher = std::thread([this] {
        if (hangupWatch.wait(platform::standardInput())) events.clientHangUp();
    });
    std::optional<std::chrono::milliseconds> followPeriod;
    if (followPeriodMs) followPeriod = std::chrono::milliseconds(*followPeriodMs);
    std::optional<Clock::time_point> nextFollow;
    if (followPeriod) nextFollow = Clock::now() + *followPeriod;
    // Once the client has gone, its side must keep getting lines to the server; a side
    // blocked on a server that reads nothing would otherwise hold the run for good.
    std::optional<Clock::time_point> stallCheck;
    std::uint64_t writtenAtCheck = 0;
    const auto grace = std::chrono::milliseconds(ServerProcess::stopWaitMs);
    for (;;) {
        std::optional<Clock::time_point> next = nextFollow;
        if (stallCheck && (!next || *stallCheck < *next)) next = stallCheck;
        std::optional<std::chrono::milliseconds> wait;
        if (next) {
            wait = std::max(std::chrono::milliseconds(0),
                            std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()));
        }
        switch (events.wait(wait)) {
            case RunEvents::Woken::serverReplaced:
                log.writeLogEntry(eventMark, "Server closed");
                break;
            case RunEvents::Woken::serverEnded:
                log.writeLogEntry(eventMark, "Server closed");
                serverEndedRun = true;
                return;
            case RunEvents::Woken::clientEnded:
                log.writeLogEntry(eventMark, "Client closed");
                return;
            case RunEvents::Woken::endRequested:
                return;
            case RunEvents::Woken::clientHungUp:
                stallCheck = Clock::now() + grace;
                writtenAtCheck = server.inputWritten();
                break;
            case RunEvents::Woken::periodPassed:
                break;
        }
        Clock::time_point now = Clock::now();
        if (nextFollow && now >= *nextFollow) {
            followPriorities();
            nextFollow = now + *followPeriod;
        }
        if (stallCheck && now >= *stallCheck) {
            if (server.inputWritten() == writtenAtCheck && events.clientStalled()) {
                stallCheck.reset();
            } else {
                stallCheck = now + grace;
                writtenAtCheck = server.inputWritten();
            }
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
    // The server learns that no more input comes and gets its grace to answer what it
    // has; its output is relayed meanwhile, up to its end.
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(ServerProcess::stopWaitMs);
    server.closeInput();
    events.waitForServerReaderEnd(deadline);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    serverStatus = server.stop(
        settings.terminateHard,
        static_cast<std::uint32_t>(std::max<std::chrono::milliseconds::rep>(0, left.count())));
    log.writeLogEntry(eventMark, "Closing log");
    stopHangupWatch();
    bool clientEnded = clientReader.stop();
    bool serverEnded = serverReader.stop();
    return clientEnded && serverEnded;
}

}  // namespace varimux
