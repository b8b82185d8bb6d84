#pragma once

#include <string>
#include <vector>

#include "platform/command_line.h"
#include "rules/translation_file.h"

namespace varimux {

// The run's settings: defaults, then the options, then the translation file's
// "[Varimux]" section. Read-only once the run has started.
struct RunSettings {
    std::string translationFile = "Varimux.ini";
    std::string priority;
    std::string logFile;
    int debug = 0;
    bool passCtrl = true;
    bool terminateHard = false;
    std::string endLineServer = "\n";
    std::string endLineClient = "\n";
    std::string commandLine;
    // The words commandLine was joined from; empty when it came from the file.
    std::vector<std::string> commandWords;
};

// The server's command: the argument words as they are, or the file's text, trimmed.
platform::ServerCommand serverCommand(const RunSettings& settings);

// Reads the options; the first word that is not one starts the server command line.
// False when an option that takes a value has none.
bool scanArguments(const std::vector<std::string>& arguments, RunSettings& settings);

// Keys of the file replace whatever the options gave.
void applySettingsKeys(const SettingsKeys& keys, RunSettings& settings);

extern const char* const usageText;

}  // namespace varimux
