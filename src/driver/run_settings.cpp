#include "driver/run_settings.h"

#include "rules/text_utils.h"

namespace varimux {

const char* const usageText =
    "Varimux. 1.7 - a line relay between a client and its server\n"
    "Syntax: Varimux [/t filename /p priority /c /d n /l logfile] <command line>\n"
    "Where:\n"
    "  /t textfile with the translation. Default=Varimux.ini\n"
    "  /p Priority flag, low, normal or high. Default is the same as this process.\n"
    "  /c Stop ctrl C and ctrl break. Default is passing through.\n"
    "  /d Debug where n could be 1=client side, 2=server side, 3=both.\n"
    "  /l Logfile.\n";

bool scanArguments(const std::vector<std::string>& arguments, RunSettings& settings) {
    std::size_t i = 1;
    while (i < arguments.size()) {
        const std::string& word = arguments[i++];
        if (word == "/c") {
            settings.passCtrl = false;
            continue;
        }
        std::string* text = word == "/t"   ? &settings.translationFile
                            : word == "/p" ? &settings.priority
                            : word == "/l" ? &settings.logFile
                                           : nullptr;
        if (text != nullptr || word == "/d") {
            if (i == arguments.size()) return false;
            const std::string& value = arguments[i++];
            if (text != nullptr) {
                *text = value;
            } else {
                settings.debug = parseWholeNumber(value);
            }
            continue;
        }
        settings.commandWords.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) - 1,
                                     arguments.end());
        settings.commandLine = platform::ServerCommand::fromWords(settings.commandWords).text();
        break;
    }
    return true;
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
}

}  // namespace varimux
