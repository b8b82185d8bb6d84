#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "relay/relay_settings.h"
#include "rules/rule_application.h"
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
    // How long a stopped server has to end before it is let go or ended by force.
    std::chrono::milliseconds stopGrace{5000};
    std::string endLineServer = "\n";
    std::string endLineClient = "\n";
    // Empty: the folder of the server's program.
    std::string workingFolder;
    // The words after the options, as they were given; empty when the file's
    // CommandLine replaced them.
    std::vector<std::string> commandWords;
    std::string commandLine;
    std::size_t maxTextSize = defaultMaxTextSize;
};

// What the relay of lines reads of the settings.
RelaySettings relaySettings(const RunSettings& settings);

// The server's command: the argument words as they are, or the file's text, trimmed.
platform::ServerCommand serverCommand(const RunSettings& settings);

// What the arguments ask of the program besides the settings.
enum class ArgumentsRequest { run, help, version, missingValue };

struct ArgumentScan {
    ArgumentsRequest request = ArgumentsRequest::run;
    std::string option;  // the option whose value is missing
};

// Reads the options; "--" or the first word that is not one starts the server command
// line. A request for help or the version ends the scan.
ArgumentScan scanArguments(const std::vector<std::string>& arguments, RunSettings& settings);

// Keys of the file replace whatever the options gave.
void applySettingsKeys(const SettingsKeys& keys, RunSettings& settings);

// Writes what a request other than a run asks for; returns the exit code.
int answerWithoutRunning(const ArgumentScan& scan);

extern const char* const usageText;
extern const char* const helpText;

}  // namespace varimux
