#include "driver/run_settings.h"

#include <string_view>

#include "diag/tell_user.h"
#include "platform/io.h"
#include "rules/text_utils.h"

namespace varimux {

namespace {

constexpr int exitOk = 0;
constexpr int exitUsageError = 2;

// Each option may be spelt with a slash, as it always was, or with a dash.
bool isOption(std::string_view word, char letter) {
    return word.size() == 2 && (word[0] == '/' || word[0] == '-') && word[1] == letter;
}

}  // namespace

const char* const usageText =
    "Varimux. " VARIMUX_VERSION
    " - a line relay between a client and its server\n"
    "Syntax: Varimux [/t filename /p priority /c /d n /l logfile] <command line>\n"
    "Where:\n"
    "  /t textfile with the translation. Default=Varimux.ini\n"
    "  /p Priority flag, low, normal or high. Default is the same as this process.\n"
    "  /c Stop ctrl C and ctrl break. Default is passing through.\n"
    "  /d Debug where n could be 1=client side, 2=server side, 3=both.\n"
    "  /l Logfile.\n";

const char* const helpText =
    "Usage: varimux [options] [--] <server command line>\n"
    "       varimux -h | --help | --version\n"
    "       varimux --check [file]\n"
    "       varimux --translate client|server [file]\n"
    "\n"
    "Varimux starts the server, relays lines between it and the client (Varimux's own\n"
    "standard input and output), translates them by the rules of the translation file,\n"
    "answers some itself and acts on others.\n"
    "\n"
    "Options (each also with a slash: /t, /p, /c, /d, /l, /w):\n"
    "  -t file     the translation file. Default: Varimux.ini\n"
    "  -p word     the server's priority: low, normal or high; otherwise it follows\n"
    "              Varimux's own\n"
    "  -c          do not pass Ctrl+C and Ctrl+Break on to the server\n"
    "  -d n        show the traffic on the terminal: 1 client side, 2 server side, 3 both\n"
    "  -l file     append a log of every line and event to this file\n"
    "  -w folder   start the server in this folder. Default: its program's folder\n"
    "  --          ends Varimux's options; the server's command line follows\n"
    "  -h, --help  this text\n"
    "  --version   the version\n"
    "\n"
    "--check loads the translation file (default Varimux.ini) as a run would and tells\n"
    "its warnings and what it sets up. --translate reads lines on standard input and\n"
    "shows, for each, what Varimux would do with it coming from the client or the\n"
    "server: the rules that fire, the lines sent and to which side, a drop or an action\n"
    "(shown, not run). Neither starts a server.\n"
    "\n"
    "The translation file holds \"key := replacement\" rules in the sections\n"
    "[Client2Server], [Server2Client], [Client2Client] and [Server2Server], and in\n"
    "[Varimux] settings that override the options (CommandLine, Log, Priority, Debug,\n"
    "Ctrl, TerminateHard, EndLineServer, EndLineClient, WorkingFolder).\n"
    "\n"
    "Exit status: the server's when it ended the run, 0 when the client ended it,\n"
    "1 when the server could not start, 2 for a usage error. See varimux(1).\n";

ArgumentScan scanArguments(const std::vector<std::string>& arguments, RunSettings& settings) {
    std::size_t i = 1;
    while (i < arguments.size()) {
        const std::string& word = arguments[i++];
        if (word == "-h" || word == "--help") return {ArgumentsRequest::help, word};
        if (word == "--version") return {ArgumentsRequest::version, word};
        if (isOption(word, 'c')) {
            settings.passCtrl = false;
            continue;
        }
        std::string* text = isOption(word, 't')   ? &settings.translationFile
                            : isOption(word, 'p') ? &settings.priority
                            : isOption(word, 'l') ? &settings.logFile
                            : isOption(word, 'w') ? &settings.workingFolder
                                                  : nullptr;
        if (text != nullptr || isOption(word, 'd')) {
            if (i == arguments.size()) return {ArgumentsRequest::missingValue, word};
            const std::string& value = arguments[i++];
            if (text != nullptr) {
                *text = value;
            } else {
                settings.debug = parseWholeNumber(value);
            }
            continue;
        }
        if (word != "--") --i;
        settings.commandWords.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                                     arguments.end());
        break;
    }
    settings.commandLine = platform::ServerCommand::fromWords(settings.commandWords).text();
    return {};
}

RelaySettings relaySettings(const RunSettings& settings) {
    return {settings.endLineServer, settings.endLineClient, debugEcho(settings.debug),
            settings.maxTextSize};
}

platform::ServerCommand serverCommand(const RunSettings& settings) {
    if (!settings.commandWords.empty())
        return platform::ServerCommand::fromWords(settings.commandWords);
    return platform::ServerCommand::fromText(trim(settings.commandLine));
}

void applySettingsKeys(const SettingsKeys& keys, RunSettings& settings) {
    if (keys.priority) settings.priority = *keys.priority;
    if (keys.commandLine) {
        settings.commandLine = *keys.commandLine;
        settings.commandWords.clear();
    }
    if (keys.debug) settings.debug = *keys.debug;
    if (keys.logFile) settings.logFile = *keys.logFile;
    if (keys.passCtrl) settings.passCtrl = *keys.passCtrl;
    if (keys.terminateHard) settings.terminateHard = *keys.terminateHard;
    if (keys.endLineServer) settings.endLineServer = *keys.endLineServer;
    if (keys.endLineClient) settings.endLineClient = *keys.endLineClient;
    if (keys.maxTextSize) settings.maxTextSize = *keys.maxTextSize;
    if (keys.workingFolder) settings.workingFolder = *keys.workingFolder;
}

int answerWithoutRunning(const ArgumentScan& scan) {
    switch (scan.request) {
        case ArgumentsRequest::help:
            platform::writeAll(platform::standardOutput(), helpText);
            return exitOk;
        case ArgumentsRequest::version:
            platform::writeAll(platform::standardOutput(), "varimux " VARIMUX_VERSION "\n");
            return exitOk;
        case ArgumentsRequest::missingValue:
            tellUser("the option " + scan.option + " needs a value.");
            platform::writeAll(platform::standardError(), usageText);
            return exitUsageError;
        case ArgumentsRequest::run:
            break;
    }
    return exitOk;
}

}  // namespace varimux
