#include "driver/check.h"

#include <cstdio>

#include "diag/tell_user.h"
#include "driver/rules_file.h"
#include "driver/warnings.h"
#include "platform/io.h"

namespace varimux {

namespace {

constexpr int exitNothingToWarn = 0;
constexpr int exitWarned = 1;

}  // namespace

std::string escaped(std::string_view text) {
    std::string shown;
    for (char c : text) {
        switch (c) {
            case '\n':
                shown += "\\n";
                break;
            case '\r':
                shown += "\\r";
                break;
            case '\t':
                shown += "\\t";
                break;
            case '\\':
                shown += "\\\\";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char code[5];
                    std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(c));
                    shown += code;
                } else {
                    shown += c;
                }
        }
    }
    return shown;
}

namespace {

std::string ruleCount(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " rule" : " rules");
}

std::size_t stringTagRules(const TranslationTable& table) {
    std::size_t count = 0;
    for (const auto& [key, replacement] : table)
        count += replacement.find("<string") != std::string::npos ? 1 : 0;
    return count;
}

std::string relaySection(const char* name, const TranslationTable& table) {
    return std::string(name) + ": " + ruleCount(table.size()) + ", " +
           std::to_string(stringTagRules(table)) + " with string tags\n";
}

std::string orNone(const std::string& text, const char* none) {
    return text.empty() ? none : escaped(text);
}

}  // namespace

std::vector<std::string> loadAsRunAndWarn(RunSettings& settings, TranslationRules& rules,
                                          bool mayBeMissing) {
    rules = loadTranslationFile(settings.translationFile, mayBeMissing);
    applySettingsKeys(rules.settings, settings);
    std::vector<std::string> warnings = startupWarnings(settings, rules);
    for (const std::string& warning : warnings)
        tellUser(warning);
    return warnings;
}

std::string checkSummary(const RunSettings& settings, const TranslationRules& rules) {
    std::string summary = "Translation file: " + settings.translationFile + "\n";
    summary += relaySection("[Client2Server]", rules.client2Server);
    summary += relaySection("[Server2Client]", rules.server2Client);
    summary += "[Client2Client]: " + ruleCount(rules.client2Client.size()) + "\n";
    summary += "[Server2Server]: " + ruleCount(rules.server2Server.size()) + "\n";
    summary += "Settings in force:\n";
    summary +=
        "  Priority := " + orNone(settings.priority, "(none: the server follows Varimux)") + "\n";
    summary += "  Debug := " + std::to_string(settings.debug) + "\n";
    summary += "  Log := " + orNone(settings.logFile, "(none)") + "\n";
    summary += std::string("  Ctrl := ") + (settings.passCtrl ? "on" : "off") + "\n";
    summary += std::string("  TerminateHard := ") + (settings.terminateHard ? "on" : "off") + "\n";
    summary += "  EndLineServer := " + escaped(settings.endLineServer) + "\n";
    summary += "  EndLineClient := " + escaped(settings.endLineClient) + "\n";
    summary += "  MaxTextSize := " + std::to_string(settings.maxTextSize) + "\n";
    summary +=
        "Command line: " + orNone(settings.commandLine, "(none: a run would only show its usage)") +
        "\n";
    return summary;
}

int checkTranslationFile(const std::vector<std::string>& arguments) {
    RunSettings settings;
    if (arguments.size() > 2) settings.translationFile = arguments[2];
    TranslationRules rules;
    const std::vector<std::string> warnings = loadAsRunAndWarn(settings, rules, false);
    platform::writeAll(platform::standardOutput(), checkSummary(settings, rules));
    return warnings.empty() ? exitNothingToWarn : exitWarned;
}

}  // namespace varimux
