/*
 * Derives the relay's settings and the server's command from a RunSettings, and lays the
 * translation file's "[Varimux]" pairs over what the options set. applyFileSettings looks up each
 * pair's key in the settings table and lets that setting's read function change the RunSettings.
 * For each setting it keeps the shown value from before the file's first pair for it. After all
 * pairs, that value tells whether a command-line option was really overridden. Unknown keys get a
 * warning that can name the nearest known key.
 */
#include "driver/run_settings.h"

#include <algorithm>

#include "driver/settings_table.h"
#include "rules/nearest_word.h"
#include "rules/text_utils.h"

namespace varimux {

RelaySettings relaySettings(const RunSettings& settings) {
    return {settings.endLineServer, settings.endLineClient, debugEcho(settings.debug),
            settings.maxTextSize,   settings.logSent,       settings.promptPause};
}

ServerCommand serverCommand(const RunSettings& settings) {
    // Argument words win when present. The file's CommandLine clears them when read, so the
    // trimmed text is used only then, or when no words were given.
    if (!settings.commandWords.empty()) return ServerCommand::fromWords(settings.commandWords);
    return ServerCommand::fromText(trim(settings.commandLine));
}

namespace {

// A setting the file assigns: as the options left it, and the pair in force.
struct FileAssignment {
    const Setting* setting;
    std::string before;
    const SettingPair* last;
};

std::string notASetting(const std::string& key) {
    // Settings with an empty key can only be set from the command line, so they are never offered
    // as the meant word.
    std::vector<std::string_view> keys;
    for (const Setting& setting : settingsTable()) {
        if (!setting.key.empty()) keys.push_back(setting.key);
    }
    const std::string_view meant = nearestWord(key, keys);
    return quoted(escaped(key)) + " is no [Varimux] setting" +
           (meant.empty() ? "" : std::string(" (is ").append(meant) + " meant?)") +
           " and is ignored";
}

}  // namespace

std::vector<LoadWarning> applyFileSettings(const std::vector<SettingPair>& pairs,
                                           RunSettings& settings) {
    std::vector<LoadWarning> warnings;
    std::vector<FileAssignment> assigned;
    for (const SettingPair& pair : pairs) {
        const Setting* setting = settingWithKey(pair.key);
        if (setting == nullptr) {
            warnings.push_back({pair.line, notASetting(pair.key)});
            continue;
        }
        // A linear search over the settings already assigned. A repeated key keeps its first
        // "before" value and only moves "last", so a warning points at the line that took effect.
        auto found = std::find_if(assigned.begin(), assigned.end(),
                                  [&](const FileAssignment& a) { return a.setting == setting; });
        if (found == assigned.end()) {
            assigned.push_back({setting, setting->show(settings), &pair});
        } else {
            found->last = &pair;
        }
        // Every pair is read, repeats included, so the last value is the one in force. Each doubt
        // is reported at the line of its own pair.
        std::string doubt = setting->read(settings, pair.value);
        if (!doubt.empty()) warnings.push_back({pair.line, std::move(doubt)});
    }
    for (const FileAssignment& assignment : assigned) {
        const GivenOption* option = nullptr;
        // Every option for the setting is marked replaced, even when the file leaves the shown
        // value unchanged. The later option is the one named in the warning.
        for (GivenOption& given : settings.given) {
            if (given.setting != assignment.setting) continue;
            given.replaced = true;
            option = &given;  // the later of two takes effect
        }
        // Said once per setting, and only when the run does something else for it.
        if (option == nullptr || assignment.setting->show(settings) == assignment.before) continue;
        warnings.push_back(
            {assignment.last->line,
             std::string(assignment.setting->key) + " := " + escaped(assignment.last->value) +
                 " replaces " + option->spelling +
                 (option->value.empty() ? "" : std::string(" ") + escaped(option->value))});
    }
    return warnings;
}

}  // namespace varimux
