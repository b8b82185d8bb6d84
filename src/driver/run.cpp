#include "driver/run.h"

#include <optional>

#include "diag/debug_console.h"
#include "diag/log.h"
#include "driver/check.h"
#include "driver/rules_file.h"
#include "driver/run_loop.h"
#include "driver/run_settings.h"
#include "driver/translate.h"
#include "driver/warnings.h"
#include "platform/clock.h"
#include "platform/io.h"
#include "platform/process.h"
#include "process/control_signal_handler.h"
#include "process/priorities.h"
#include "process/server_process.h"
#include "process/start_failure.h"
#include "relay/rule_actions.h"
#include "rules/text_utils.h"

namespace varimux {

namespace {

constexpr int exitOk = 0;
constexpr int exitServerNotStarted = 1;
constexpr const char* startFailure = "Error starting server program.";

}  // namespace

int runVarimux(const std::vector<std::string>& arguments) {
    if (arguments.size() > 1 && arguments[1] == "--check") return checkTranslationFile(arguments);
    if (arguments.size() > 1 && arguments[1] == "--translate") return translateLines(arguments);
    platform::ignoreBrokenPipes();
    // Recorded before anything else can change Varimux's own priority.
    ServerProcess server;

    RunSettings settings;
    ArgumentScan scan = scanArguments(arguments, settings);
    if (scan.request != ArgumentsRequest::run) return answerWithoutRunning(scan);
    // The default file is optional; one named with /t is meant to be there.
    TranslationRules rules = loadTranslationFile(
        settings.translationFile, settings.translationFile == RunSettings().translationFile);
    applySettingsKeys(rules.settings, settings);
    for (const std::string& warning : startupWarnings(settings, rules))
        tellUser(warning);
    if (settings.commandLine.empty()) {
        platform::writeAll(platform::standardOutput(), usageText);
        return exitOk;
    }

    DebugConsole console;
    if (settings.debug != 0) console.open();
    Log log(platform::tickCount);
    if (!settings.logFile.empty() && !log.open(settings.logFile))
        tellUser(logNotOpened(settings.logFile, log.openFailure()));
    log.startClock();
    if (settings.passCtrl) installControlSignalHandler(settings.debug, server, console, log);

    std::optional<PriorityChoice> fixed = resolvePriorityWord(settings.priority);
    if (fixed) {
        server.setPriorityClass(fixed->priorityClass);
        server.setThreadPriority(fixed->threadPriority);
    }

    server.setWorkingFolder(settings.workingFolder);
    platform::ServerCommand command = serverCommand(settings);
    std::string starting = "Starting server: " + trim(platform::describeCommand(command));
    log.writeLogEntry(eventMark, starting);
    if (settings.debug != 0) console.write(starting + "\n", eventColour);
    std::error_code reason;
    if (server.start(command, reason) == 0) {
        server.stop(false);
        platform::writeAll(platform::standardOutput(), std::string(startFailure) + "\n");
        reportStartFailure(command, reason, log);
        return exitServerNotStarted;
    }
    PriorityReporter reporter(settings.debug, console, log);
    // The system gives a class and a thread priority in one step, so a refusal is both's.
    reporter.reportPriorityClass(server.priorityClass(), server.priorityRefusedAtStart());
    reporter.reportThreadPriority(server.threadPriority(), server.priorityRefusedAtStart());

    RunLoop loop(settings, rules, server, console, log, reporter);
    loop.run(fixed ? std::nullopt : std::optional<unsigned>(followPeriodMs));
    if (!loop.shutDown()) platform::exitProcessNow(exitOk);
    return exitOk;
}

}  // namespace varimux
