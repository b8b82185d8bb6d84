#pragma once

#include <span>
#include <string>
#include <string_view>

#include "driver/run_settings.h"
#include "rules/escaped_text.h"

namespace varimux {

// One setting of the run: how the command line and the translation file give it, how its
// value is read and shown, and its lines of the help. The argument scan, the file's
// "[Varimux]" section, the help and the check all read these rows, so a new setting is a
// row and the code that uses it.
struct Setting {
    char letter;                   // the option's letter, after a dash or a slash; 0: none
    std::string_view longName;     // the option after "--"; empty: none
    std::string_view key;          // the key of "[Varimux]"; empty: none
    std::string_view valueName;    // what the option takes; empty: a switch
    std::string_view switchValue;  // a switch's meaning, as the key would write it
    std::string_view optionHelp;   // the help's line for the option
    std::string_view keyHelp;      // the help's line for the key; empty: as the option
    // Reads a value of the option or the key into the settings; a sentence when the value
    // does not do what it seems to, empty otherwise.
    std::string (*read)(RunSettings& settings, const std::string& value);
    // The setting as the run will use it.
    std::string (*show)(const RunSettings& settings);
};

std::span<const Setting> settingsTable();

// Each gives none when no row has it; a key is compared without regard to letter case.
const Setting* settingWithLetter(char letter);
const Setting* settingWithLongName(std::string_view name);
const Setting* settingWithKey(std::string_view key);

// The row of the server's command line, which the words after the options give.
const Setting& commandLineSetting();

}  // namespace varimux
