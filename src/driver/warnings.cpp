#include "driver/warnings.h"

#include <algorithm>

#include "diag/tell_user.h"
#include "process/priorities.h"
#include "rules/text_utils.h"

namespace varimux {

std::vector<std::string> startupWarnings(const RunSettings& settings,
                                         const TranslationRules& rules) {
    std::vector<LoadWarning> found = rules.warnings;
    std::vector<std::string> fromOptions;
    if (!settings.priority.empty() && !resolvePriorityWord(settings.priority)) {
        const std::string text = "the priority '" + settings.priority +
                                 "' is no priority word (low, normal, high), so the server "
                                 "follows Varimux's own priority";
        if (rules.settings.priority) {
            found.push_back({rules.settings.priorityLine, text});
        } else {
            fromOptions.push_back("/p: " + text + ".");
        }
    }
    // A Debug value from the file was judged where it stands.
    if (!rules.settings.debug && (settings.debug < 0 || settings.debug > 3)) {
        fromOptions.push_back("/d takes 0, 1, 2 or 3, not " + std::to_string(settings.debug) + ".");
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const LoadWarning& a, const LoadWarning& b) { return a.line < b.line; });
    std::vector<std::string> warnings;
    const std::string& file = settings.translationFile;
    for (const LoadWarning& warning : found) {
        const std::string where =
            warning.line == 0 ? file : file + ", line " + std::to_string(warning.line);
        warnings.push_back(where + ": " + warning.text + ".");
    }
    warnings.insert(warnings.end(), fromOptions.begin(), fromOptions.end());
    return warnings;
}

std::string logNotOpened(const std::string& name, std::error_code reason) {
    return "the log " + trim(name) + " cannot be opened (" + reasonText(reason) +
           "), so this run keeps no log.";
}

}  // namespace varimux
