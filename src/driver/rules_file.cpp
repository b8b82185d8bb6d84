/*
 * Loads the translation file by feeding a TranslationLoader line by line and sealing it with the
 * run's key scanners. For a run it then merges in the file's settings and the startup warnings,
 * which are also told to the user.
 */
#include "driver/rules_file.h"

#include "diag/tell_user.h"
#include "driver/key_scanner_factory.h"
#include "driver/warnings.h"
#include "platform/system_error.h"
#include "relay/action_table.h"
#include "relay/text_file.h"
#include "rules/escaped_text.h"

namespace varimux {

TranslationRules loadTranslationFile(const std::string& fileName, bool mayBeMissing) {
    TranslationLoader loader(actionWords());
    TextFile file;
    if (std::error_code failed = file.open(fileName)) {
        // Even an unreadable file goes through finish, without key scanners, so the rules come
        // back just as an empty load gives them.
        TranslationRules rules = loader.finish();
        if (!mayBeMissing || !platform::namesNoFile(failed)) {
            rules.warnings.push_back(
                {0, "cannot be read (" + reasonText(failed) + "), so no rules are loaded"});
        }
        return rules;
    }
    std::string line;
    // Reading stops at the file's end or as soon as takeLine returns false, and whatever was
    // loaded by then is sealed with the run's scanners.
    while (file.readLine(line, translationLineReadLimit) != TextFile::Read::ended &&
           loader.takeLine(line)) {
    }
    return loader.finish(runKeyScanners());
}

std::vector<std::string> loadAsRunAndWarn(RunSettings& settings, TranslationRules& rules,
                                          bool mayBeMissing) {
    rules = loadTranslationFile(settings.translationFile, mayBeMissing);
    // The file's settings are applied over those given, and their warnings are added to the file's
    // so that startupWarnings sees all of them.
    std::vector<LoadWarning> fromSettings = applyFileSettings(rules.settings, settings);
    rules.warnings.insert(rules.warnings.end(), fromSettings.begin(), fromSettings.end());
    std::vector<std::string> warnings = startupWarnings(settings, rules);
    for (const std::string& warning : warnings)
        tellUser(warning);
    return warnings;
}

bool namedFileReadable(const std::string& name) {
    std::error_code failed = TextFile().open(name);
    if (!failed) return true;
    tellUser(escaped(name) + ": cannot be read (" + reasonText(failed) + ").");
    return false;
}

}  // namespace varimux
