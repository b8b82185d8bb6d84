#include "driver/run.h"

#include <optional>

#include "diag/debug_console.h"
#include "diag/log.h"
#include "driver/run_loop.h"
#include "driver/run_settings.h"
#include "platform/clock.h"
#include "platform/io.h"
#include "process/control_signal_handler.h"
#include "process/priorities.h"
#include "process/server_process.h"
#include "process/server_start.h"
#include "relay/rule_actions.h"
#include "relay/run_events.h"
#include "rules/text_utils.h"
#include "rules/translation_file.h"

namespace varimux {

namespace {

constexpr int exitOk = 0;
constexpr int exitServerNotStarted = 1;

}  // namespace

int runVarimux(const std::vector<std::string>& arguments) {
    platform::ignoreBrokenPipes();
    // Recorded before anything else can change Varimux's own priority.
    ServerProcess server;

    RunSettings settings;
    bool argumentsComplete = scanArguments(arguments, settings);
    TranslationRules rules = loadTranslationFile(settings.translationFile);
    applySettingsKeys(rules.settings, settings);
    if (!argumentsComplete || settings.commandLine.empty()) {
        platform::writeAll(platform::standardOutput(), usageText);
        return exitOk;
    }

    DebugConsole console;
    if (settings.debug != 0) console.open();
    Log log(platform::tickCount);
    if (!settings.logFile.empty()) log.open(settings.logFile);
    log.startClock();
    RunEvents events;
    ControlSignalHandler signals({settings.passCtrl, settings.debug}, server, console, log,
                                 [&events] { events.requestEnd(); });

    std::optional<PriorityChoice> fixed = resolvePriorityWord(settings.priority);
    if (fixed) {
        server.setPriorityClass(fixed->priorityClass);
        server.setThreadPriority(fixed->threadPriority);
    }

    std::string commandLine = trim(settings.commandLine);
    bool started = false;
    if (commandLine.size() <= maxCommandLineLength) {
        started =
            startServer(server, commandLine, log, {true, settings.debug != 0 ? &console : nullptr});
    } else {
        log.writeLogEntry(eventMark, startFailureText);
    }
    if (!started) {
        platform::writeAll(platform::standardOutput(), std::string(startFailureText) + "\n");
        return exitServerNotStarted;
    }
    PriorityReporter reporter(settings.debug, console, log);
    reporter.reportPriorityClass(server.priorityClass());
    reporter.reportThreadPriority(server.threadPriority());

    RunLoop loop(settings, rules, server, events, console, log, reporter);
    loop.run(fixed ? std::nullopt : std::optional<unsigned>(followPeriodMs));
    bool ended = loop.shutDown();
    // A signal that ended the run says how; otherwise the server's end does, or the
    // client's, which is no failure.
    int status = signals.endingStatus().value_or(loop.exitStatus());
    if (!ended) platform::exitProcessNow(status);
    return status;
}

}  // namespace varimux
