#include "driver/check.h"

#include "diag/tell_user.h"
#include "driver/rules_file.h"
#include "driver/settings_table.h"
#include "driver/warnings.h"
#include "platform/io.h"
#include "platform/process.h"
#include "platform/system_error.h"
#include "process/command_start.h"
#include "relay/action_table.h"
#include "relay/text_file.h"
#include "rules/key_scanner.h"
#include "rules/text_utils.h"

namespace varimux {

namespace {

constexpr int exitNothingToWarn = 0;
constexpr int exitWarned = 1;
constexpr int exitUsageError = 2;

std::string ruleCount(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " rule" : " rules");
}

std::size_t stringTagRules(const TranslationTable& table) {
    std::size_t count = 0;
    for (const auto& [key, replacement] : table)
        count += replacement.find("<string") != std::string::npos ? 1 : 0;
    return count;
}

// Which engine a run scans this table's keys with: the choice depends on the keys, and
// Hyperscan's on the machine.
std::string scanEngine(const TranslationTable& table) {
    const KeyScanner* scanner = table.scanner();
    if (table.empty() || scanner == nullptr) return {};
    return scanner->engine() == KeyScannerEngine::hyperscan ? "; keys found by Hyperscan"
                                                            : "; keys found by the automaton";
}

// A rule's text with every byte visible, a blank at either end too: the file keeps one
// there only as an escape.
std::string visible(std::string_view text) {
    std::string shown = escaped(text);
    if (!shown.empty() && shown.front() == ' ') shown.replace(0, 1, "\\x20");
    if (shown.size() > 1 && shown.back() == ' ') shown.replace(shown.size() - 1, 1, "\\x20");
    return shown;
}

// The rules in the order they apply.
std::string ruleList(const TranslationTable& table) {
    std::string list;
    for (const auto& [key, replacement] : table)
        list += "  " + visible(key) + " := " + visible(replacement) + "\n";
    return list;
}

std::string section(const char* name, const TranslationTable& table, bool relays, bool listRules) {
    std::string shown = std::string(name) + ": " + ruleCount(table.size());
    if (relays) shown += ", " + std::to_string(stringTagRules(table)) + " with string tags";
    shown += scanEngine(table) + "\n";
    return listRules ? shown + ruleList(table) : shown;
}

// A file an action reads that is not there now; one a string tag names is known only in a
// run. Relative names are taken against the current folder, as the run takes them.
void warnOfMissingSource(const std::string& key, std::string_view action, std::string name,
                         std::vector<std::string>& warnings) {
    name = trim(name);
    if (name.empty() || name.find("<string") != std::string::npos) return;
    if (!platform::namesNoFile(TextFile().open(name))) return;
    warnings.push_back("the rule " + quoted(escaped(key)) + " " + std::string(action) + " " +
                       escaped(name) + ", which does not exist.");
}

// Calls take with each action that a line of a rule's replacement asks for, in order.
template <class Take>
void forEachAction(std::string_view replacement, bool clientLines, Take take) {
    while (true) {
        const std::size_t end = replacement.find('\n');
        if (const RequestedAction asked = requestedAction(replacement.substr(0, end), clientLines))
            take(asked);
        if (end == std::string_view::npos) return;
        replacement.remove_prefix(end + 1);
    }
}

// What the rules of a section ask to be done, one rule a row; an action of the client's
// lines in a rule for the server's is named as the text it stays.
std::string actionRows(const char* section, const TranslationTable& table, bool clientLines) {
    std::string rows;
    for (const auto& [key, replacement] : table) {
        std::string row;
        // Asked as a client line would ask, so what the server's lines cannot ask shows.
        forEachAction(replacement, true, [&](const RequestedAction& asked) {
            row += row.empty() ? ": " : ", then ";
            if (clientLines || asked.action->serverLinesToo) {
                row += escaped(asked.action->describe(asked.arguments));
            } else {
                row +=
                    std::string(asked.action->word) + " stays text (only client lines ask for it)";
            }
        });
        if (!row.empty()) rows += "  " + std::string(section) + " " + escaped(key) + row + "\n";
    }
    return rows;
}

// What a run would find missing only once it had started.
std::vector<std::string> missingThings(const RunSettings& settings, const TranslationRules& rules) {
    std::vector<std::string> warnings;
    if (!trim(settings.commandLine).empty() && !programCanBeFound(serverCommand(settings))) {
        warnings.push_back(std::string("the program of the command line ") +
                           escaped(settings.commandLine) + " cannot be found.");
    }
    if (std::error_code problem = platform::folderProblem(settings.workingFolder)) {
        warnings.push_back(folderRefusal(settings.workingFolder, problem) + ".");
    }
    for (const TranslationTable* table : {&rules.client2Server, &rules.server2Client}) {
        const bool clientLines = table == &rules.client2Server;
        for (const auto& [key, replacement] : *table) {
            forEachAction(replacement, clientLines, [&](const RequestedAction& asked) {
                const RuleAction& action = *asked.action;
                if (action.doesWithSource.empty()) return;
                warnOfMissingSource(
                    key, std::string(action.doesWithSource) + " " + std::string(action.word),
                    action.source(asked.arguments), warnings);
            });
        }
    }
    return warnings;
}

}  // namespace

std::string checkSummary(const RunSettings& settings, const TranslationRules& rules,
                         bool listRules) {
    std::string summary =
        std::string("Translation file: ") + escaped(settings.translationFile) + "\n";
    summary += section("[Client2Server]", rules.client2Server, true, listRules);
    summary += section("[Server2Client]", rules.server2Client, true, listRules);
    summary += section("[Client2Client]", rules.client2Client, false, listRules);
    summary += section("[Server2Server]", rules.server2Server, false, listRules);
    const std::string actions = actionRows("[Client2Server]", rules.client2Server, true) +
                                actionRows("[Server2Client]", rules.server2Client, false);
    if (!actions.empty()) summary += "Rule actions:\n" + actions;
    summary += "Settings in force:\n";
    for (const Setting& setting : settingsTable()) {
        if (!setting.key.empty())
            summary += "  " + std::string(setting.key) + " := " + setting.show(settings) + "\n";
    }
    return summary;
}

int checkTranslationFile(RunSettings& settings, const std::vector<std::string>& operands,
                         bool listRules) {
    if (operands.size() > 1) {
        tellUser("--check takes one translation file, not " + std::to_string(operands.size()) +
                 ".");
        return exitUsageError;
    }
    if (!operands.empty()) settings.translationFile = operands.front();
    if (!namedFileReadable(settings.translationFile)) return exitUsageError;
    TranslationRules rules;
    std::vector<std::string> warnings = loadAsRunAndWarn(settings, rules, false);
    for (const std::string& warning : missingThings(settings, rules)) {
        tellUser(warning);
        warnings.push_back(warning);
    }
    platform::writeAll(platform::standardOutput(), checkSummary(settings, rules, listRules));
    return warnings.empty() ? exitNothingToWarn : exitWarned;
}

}  // namespace varimux
