#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "process/command_line.h"
#include "relay/relay_settings.h"
#include "rules/rule_application.h"
#include "rules/translation_file.h"

namespace varimux {

struct Setting;

// A setting the command line gave, as it was spelt, so that the file's key that replaces
// it can say so, and a doubtful value is told only while it is in force.
struct GivenOption {
    const Setting* setting = nullptr;
    std::string spelling;  // the option as written ("-l", "/l", "--log"), or "the command line"
    std::string value;
    std::string doubt;      // what the value's reader had to say about it; empty: nothing
    bool replaced = false;  // a key of the file set the setting again
};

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
    // How often a server without a priority word is given Varimux's own priority anew.
    std::chrono::milliseconds followPeriod{2000};
    std::string endLineServer = "\n";
    std::string endLineClient = "\n";
    // Empty: the folder of the server's program.
    std::string workingFolder;
    // True: the server's standard error is Varimux's own; false: it joins the server's
    // output, and its lines reach the client.
    bool serverStderrOwn = false;
    // True: the server runs on a terminal of its own instead of the pipes.
    bool pty = false;
    // The words after the options, as they were given; empty when the file's
    // CommandLine replaced them.
    std::vector<std::string> commandWords;
    std::string commandLine;
    std::size_t maxTextSize = defaultMaxTextSize;
    bool logSent = false;
    // How long the server's unfinished line waits for more before it goes on in part;
    // none: it waits for its line end.
    std::optional<std::chrono::milliseconds> promptPause = std::chrono::milliseconds(50);
    // In the order given.
    std::vector<GivenOption> given;
};

// What the relay of lines reads of the settings.
RelaySettings relaySettings(const RunSettings& settings);

// The server's command: the argument words as they are, or the file's text, trimmed.
ServerCommand serverCommand(const RunSettings& settings);

// Reads the file's "[Varimux]" pairs over what the options gave: every key replaces its
// setting, the last one in force. Gives what a person should know: a key that is no
// setting, a value that does not do what it seems, an option that a key replaced.
std::vector<LoadWarning> applyFileSettings(const std::vector<SettingPair>& pairs,
                                           RunSettings& settings);

}  // namespace varimux
