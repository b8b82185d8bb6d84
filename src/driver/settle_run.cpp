/*
 * Turns the arguments into either an exit code or leave to start the server. scanArguments fills
 * the settings first, and any request other than a run is answered at once by
 * answerWithoutRunning. A run then loads the translation file and refuses, in this order, an empty
 * command line, an unusable working folder and a pty the platform cannot give. Only when none of
 * these applies does it give none, leaving the settings and the rules ready for the caller.
 */
#include "driver/settle_run.h"

#include "diag/tell_user.h"
#include "driver/arguments.h"
#include "driver/check.h"
#include "driver/rules_file.h"
#include "driver/show_log.h"
#include "driver/translate.h"
#include "driver/usage.h"
#include "driver/warnings.h"
#include "platform/io.h"
#include "platform/process.h"
#include "platform/pseudo_terminal.h"

namespace varimux {

namespace {

constexpr int exitOk = 0;
constexpr int exitUsageError = 2;

constexpr const char* ptyRefusal =
    "--pty cannot be had on this system: it has no terminal that passes a server's bytes "
    "unchanged (its pseudo console redraws the output as a screen and reads the input as "
    "keys), so no server is started.";

// settleRun calls this only for requests other than run; a usage error, and run if it ever
// arrived, end in the scan's problem and the old usage with the pointer to --help, exit code 2.
int answerWithoutRunning(const ArgumentScan& scan, RunSettings& settings) {
    switch (scan.request) {
        case ArgumentsRequest::help:
            platform::writeAll(platform::standardOutput(), helpText());
            return exitOk;
        case ArgumentsRequest::version:
            platform::writeAll(platform::standardOutput(), "varimux " VARIMUX_VERSION "\n");
            return exitOk;
        case ArgumentsRequest::check:
            return checkTranslationFile(settings, scan.operands, scan.listRules);
        case ArgumentsRequest::translate:
            return translateLines(settings, scan.operands);
        case ArgumentsRequest::show:
            return showLog(scan.operands, scan.followLog);
        case ArgumentsRequest::usageError:
        case ArgumentsRequest::run:
            break;
    }
    tellUser(scan.problem);
    platform::writeAll(platform::standardError(), std::string(usageText) + helpPointer);
    return exitUsageError;
}

}  // namespace

std::optional<int> settleRun(const std::vector<std::string>& arguments, RunSettings& settings,
                             TranslationRules& rules) {
    const ArgumentScan scan = scanArguments(arguments, settings);
    if (scan.request != ArgumentsRequest::run) return answerWithoutRunning(scan, settings);
    // The default file is optional; one named with -t is meant to be there.
    loadAsRunAndWarn(settings, rules, settings.translationFile == RunSettings().translationFile);
    // Checked after the load, since the file's [Varimux] settings may replace what the options
    // gave; an empty command line shows the old usage and succeeds rather than failing.
    if (settings.commandLine.empty()) {
        platform::writeAll(platform::standardOutput(), usageText);
        return exitOk;
    }
    // Refused here, where the reason is plain, rather than by a server that starts
    // somewhere else.
    if (std::error_code problem = platform::folderProblem(settings.workingFolder)) {
        tellUser(folderRefusal(settings.workingFolder, problem) + ", so no server is started.");
        return exitUsageError;
    }
    // Refused before any server starts, as a usage error, with ptyRefusal's reason.
    if (settings.pty && !platform::pseudoTerminalsAvailable) {
        tellUser(ptyRefusal);
        return exitUsageError;
    }
    // None: the caller goes on to start the server with these settings and rules.
    return std::nullopt;
}

}  // namespace varimux
