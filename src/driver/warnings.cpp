/*
 * Words the sentences told to the user at startup and on refusals. The translation file's warnings
 * come first, sorted by line and naming the file, then doubts about options that are still in
 * force. Two helpers word the refusals of the working folder and of the log.
 */
#include "driver/warnings.h"

#include <algorithm>

#include "diag/tell_user.h"
#include "rules/escaped_text.h"
#include "rules/text_utils.h"

namespace varimux {

std::vector<std::string> startupWarnings(const RunSettings& settings,
                                         const TranslationRules& rules) {
    std::vector<LoadWarning> found = rules.warnings;
    std::stable_sort(found.begin(), found.end(),
                     [](const LoadWarning& a, const LoadWarning& b) { return a.line < b.line; });
    std::vector<std::string> warnings;
    const std::string file = escaped(settings.translationFile);
    for (const LoadWarning& warning : found) {
        const std::string where =
            warning.line == 0 ? file : file + ", line " + std::to_string(warning.line);
        warnings.push_back(where + ": " + warning.text + ".");
    }
    // An option's value is judged only while it is in force: not once the file replaced
    // it, nor when the same option came again.
    const auto& given = settings.given;
    for (auto option = given.begin(); option != given.end(); ++option) {
        // Example: -d given twice. The first occurrence sees a later one with the same setting and
        // is skipped, so only the second's doubt can be told.
        const bool givenAgain = std::any_of(option + 1, given.end(), [&](const GivenOption& later) {
            return later.setting == option->setting;
        });
        if (!option->doubt.empty() && !option->replaced && !givenAgain)
            warnings.push_back(option->spelling + ": " + option->doubt + ".");
    }
    return warnings;
}

std::string folderRefusal(const std::string& folder, std::error_code reason) {
    return std::string("the working folder ") + escaped(folder) + " cannot be used (" +
           reasonText(reason) + ")";
}

std::string logNotOpened(const std::string& name, std::error_code reason) {
    // The name is trimmed here, where folderRefusal escapes its folder instead.
    return "the log " + trim(name) + " cannot be opened (" + reasonText(reason) +
           "), so this run keeps no log.";
}

}  // namespace varimux
