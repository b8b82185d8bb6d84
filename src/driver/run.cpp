#include "driver/run.h"

#include <chrono>
#include <optional>

#include "diag/debug_console.h"
#include "diag/log.h"
#include "diag/tell_user.h"
#include "driver/run_loop.h"
#include "driver/run_settings.h"
#include "driver/settle_run.h"
#include "driver/warnings.h"
#include "platform/clock.h"
#include "platform/io.h"
#include "platform/process.h"
#include "platform/run_wait.h"
#include "process/control_signal_handler.h"
#include "process/priorities.h"
#include "process/server_process.h"
#include "relay/run_events.h"
#include "rules/text_utils.h"
#include "rules/translation_file.h"

namespace varimux {

namespace {

constexpr int exitServerNotStarted = 1;

}  // namespace

ProgramEnd runVarimux(const std::vector<std::string>& arguments) {
    platform::ignoreBrokenPipes();
    platform::ignoreFileSizeLimitSignal();
    // Recorded before anything else can change Varimux's own priority.
    ServerProcess server;

    RunSettings settings;
    TranslationRules rules;
    if (std::optional<int> answered = settleRun(arguments, settings, rules)) return {*answered};
    // Made before any thread of the run, so that every thread leaves the signals to it.
    platform::RunWait wait;

    DebugConsole console;
    if (settings.debug != 0) console.open();
    Log log(platform::tickCount);
    bool logRefused = false;
    if (!settings.logFile.empty()) {
        if (std::error_code failed = log.open(settings.logFile)) {
            tellUser(logNotOpened(settings.logFile, failed));
            logRefused = true;
        }
    }
    log.startClock();
    RunEvents events(settings.terminateHard);
    if (std::error_code failed = wait.open()) {
        tellUser("cannot take signals: " + reasonText(failed));
        return {exitServerNotStarted};
    }
    ControlSignalHandler signals({settings.passCtrl, settings.debug}, server, console, log, wait,
                                 [&events] { events.requestEnd(); });

    std::optional<PriorityChoice> fixed = resolvePriorityWord(settings.priority);
    if (fixed) {
        server.setPriorityClass(fixed->priorityClass);
        server.setThreadPriority(fixed->threadPriority);
    }

    server.setWorkingFolder(settings.workingFolder);
    server.setOwnStandardError(settings.serverStderrOwn);
    server.setOwnTerminal(settings.pty);
    PriorityReporter reporter(settings.debug, console, log);
    RunLoop loop(settings, rules, server, events, console, log, reporter, wait, signals);
    const ServerStart started = loop.startServer(settings.debug != 0 ? &console : nullptr);
    if (!started) return {exitServerNotStarted};
    // The system gives a class and a thread priority in one step, so a refusal is both's.
    reporter.reportPriorityClass(server.priorityClass(), started.priorityRefused);
    reporter.reportThreadPriority(server.threadPriority(), started.priorityRefused);

    std::optional<std::chrono::milliseconds> followPeriod;
    if (!fixed) followPeriod = settings.followPeriod;
    bool ended = loop.shutDown(loop.run(followPeriod));
    // A signal that ended the run says how; otherwise the server's end does, whoever
    // closed first.
    int status = signals.endingStatus().value_or(loop.exitStatus());
    const int signal = signals.endingStatus() ? signals.endingSignal() : loop.exitSignal();
    // The entries of lines read while the readers stopped reach the file before the process
    // can end: by the exit below, or, on a console's closing, as soon as the signal
    // handler goes.
    log.flush();
    // As tee's: a run whose log could not be had, or lost entries, did not do all it was
    // asked.
    if (status == 0 && (logRefused || log.writeFailed())) status = 1;
    if (!ended) {
        tellUser("a relay thread did not end after the server's end; ending at once");
        platform::endBySignal(signal);
        platform::exitProcessNow(status);
    }
    return {status, signal};
}

}  // namespace varimux
