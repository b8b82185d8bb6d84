#include "driver/run_loop.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>

#include "diag/log.h"
#include "diag/tell_user.h"
#include "driver/run_settings.h"
#include "platform/io.h"
#include "platform/priority.h"
#include "platform/run_wait.h"
#include "process/control_signal_handler.h"
#include "process/priorities.h"
#include "process/server_process.h"
#include "process/server_start.h"
#include "rules/translation_file.h"

namespace varimux {

namespace {

using Clock = std::chrono::steady_clock;

// What the readers get at least after a signal's grace, to hand on lines already read to a
// client that still reads. An idle reader ends at once; one with a read in hand on a busy
// machine may wait for the processor a good part of a second, and would otherwise be cut
// off with its lines.
constexpr std::chrono::milliseconds readersLastMoment{1000};

RunEnd runEndOf(RunEvents::Woken woken) {
    switch (woken) {
        case RunEvents::Woken::clientEnded:
            return RunEnd::clientEnded;
        case RunEvents::Woken::clientGone:
            return RunEnd::clientGone;
        case RunEvents::Woken::endRequested:
            return RunEnd::signalled;
        case RunEvents::Woken::serverEnded:
        case RunEvents::Woken::periodPassed:
            break;
    }
    return RunEnd::serverEnded;
}

}  // namespace

RunLoop::RunLoop(const RunSettings& settings, const TranslationRules& rules, ServerProcess& server,
                 RunEvents& events, DebugConsole& console, Log& log, PriorityReporter& reporter,
                 platform::RunWait& wait, ControlSignalHandler& signals)
    : settings(settings),
      relay(relaySettings(settings)),
      server(server),
      log(log),
      reporter(reporter),
      events(events),
      wait(wait),
      signals(signals),
      serverInput(server),
      clientOutput(platform::standardOutput()),
      outputs(serverInput, clientOutput, log, [this] { this->events.clientGone(); }),
      lifecycle(
          server, events, {serverCommand(settings), settings.terminateHard, settings.stopGrace},
          log, *this,
          [this] { outputs.write(Output::clientOutput, std::string(startFailureText) + "\n"); }),
      clientThreadOutputs(relay, outputs, console),
      serverThreadOutputs(relay, outputs, console),
      clientLineHandler(clientDirection(rules), relay, rules.stringTagsPresent, clientThreadOutputs,
                        console, log, &lifecycle),
      serverLineHandler(serverDirection(rules), relay, rules.stringTagsPresent, serverThreadOutputs,
                        console, log, nullptr) {
    serverReader.setSink(&serverLineHandler);
    // Closed as soon as nothing more is read from it, so a server that writes on learns at
    // once that nobody reads.
    serverReader.setOnEnded([this] {
        {
            std::lock_guard<std::mutex> hold(outputLock);
            serverOutput.reset();
        }
        this->events.serverOutputEnded();
    });
    serverReader.setOnFailed(
        [this](std::error_code why) { endForWant("keep the server's lines", why); });
    clientReader.setSink(&clientLineHandler);
    clientReader.setOnEnded([this] { this->events.clientReaderEnded(); });
    clientReader.setOnFailed(
        [this](std::error_code why) { endForWant("keep the client's lines", why); });
    clientReader.setHandle(platform::standardInput());
    events.setMainWait([this](std::optional<RunEvents::TimePoint> until) { waitAWhile(until); },
                       [&wait] { wait.wake(); });
}

void RunLoop::waitAWhile(std::optional<RunEvents::TimePoint> until) {
    std::optional<std::chrono::milliseconds> timeout;
    if (until) {
        timeout = std::max(std::chrono::milliseconds(0),
                           std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()));
    }
    const ServerEndWatch serverEnd = server.endWatch();
    const bool watchEnd = serverEnd.processId != 0 && serverEnd.processId != endToldOf;
    const platform::RunWaitResult came = wait.wait(
        timeout, platform::standardOutput(), watchEnd ? serverEnd.handle : platform::noHandle);
    for (const platform::ControlEvent& event : came.events)
        signals.handle(event);
    if (came.stopWaiting) signals.handle({*came.stopWaiting});
    if (came.outputClosed) events.clientGone();
    if (came.childEnded && watchEnd) {
        endToldOf = serverEnd.processId;
        // The server's own output closes as it ends; one still written to is held by a
        // process it left, maybe for long: its end is told as it comes, not with the
        // output's.
        bool outputHeld;
        {
            std::lock_guard<std::mutex> hold(outputLock);
            outputHeld = platform::pipeStillWritten(serverOutput.get());
        }
        if (outputHeld) lifecycle.tellServerEnd();
        events.processEnded();
    }
}

bool RunLoop::readServerOutput() {
    // The last server's reader has ended by now: its life ended only with its output.
    serverReader.stop();
    {
        std::lock_guard<std::mutex> hold(outputLock);
        serverOutput = server.takeOutput();
    }
    serverReader.setHandle(serverOutput.get());
    const ReaderStart started = serverReader.start();
    if (!started) endForWant("read the server's output", started.error);
    return static_cast<bool>(started);
}

void RunLoop::endForWant(std::string_view what, std::error_code why) {
    resourceLacking = true;
    try {
        const std::string reason = reasonText(why);
        tellUser("cannot " + std::string(what) + ": " + reason);
        log.writeLogEntry(eventMark, "Cannot " + std::string(what) + ": " + reason);
    } catch (const std::bad_alloc&) {
        // Short of memory even for the sentence: it is put together where it needs none.
        constexpr std::string_view lead = "cannot ", reason = ": out of memory";
        std::array<char, 256> room;
        const std::size_t fits = std::min(what.size(), room.size() - lead.size() - reason.size());
        char* end = std::copy(lead.begin(), lead.end(), room.data());
        end = std::copy_n(what.begin(), fits, end);
        end = std::copy(reason.begin(), reason.end(), end);
        tellUser(std::string_view(room.data(), static_cast<std::size_t>(end - room.data())));
    }
    events.requestEnd();
}

void RunLoop::dropServerOutput(bool relayWaiting) {
    serverReader.requestStop(relayWaiting);
}

RunEvents::Woken RunLoop::run(std::optional<std::chrono::milliseconds> followPeriod) {
    if (!readServerOutput()) events.serverOutputEnded();
    if (const ReaderStart started = clientReader.start(); !started)
        endForWant("read the client's input", started.error);
    for (;;) {
        const RunEvents::Woken woken = events.wait(followPeriod);
        switch (woken) {
            case RunEvents::Woken::periodPassed:
                followPriorities();
                break;
            case RunEvents::Woken::serverEnded:
                log.writeLogEntry(eventMark, "Server closed");
                return woken;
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
    // Whoever signals Varimux means the run to end now: the grace bounds every wait.
    std::optional<Clock::time_point> deadline;
    if (end == RunEvents::Woken::endRequested) deadline = Clock::now() + settings.stopGrace;
    lifecycle.endRun(runEndOf(end), deadline);
    // In the file when this returns, with everything before it: the readers' end may wait
    // long, and a closing console ends the process within a few seconds.
    log.writeLogEntry(eventMark, "Closing log");
    // A signal that came while the run was ending has had its grace in the server's stop.
    if (!deadline && events.endWasRequested()) deadline = Clock::now();
    std::optional<std::chrono::milliseconds> readerWait;
    if (deadline) {
        readerWait = std::max(
            readersLastMoment,
            std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()));
    }
    const bool clientEnded = clientReader.stop(readerWait);
    const bool serverEnded = serverReader.stop(readerWait);
    return clientEnded && serverEnded;
}

}  // namespace varimux
