#include "driver/warnings.h"

#include "platform/files.h"
#include "platform/io.h"
#include "process/priorities.h"
#include "rules/text_utils.h"

namespace varimux {

std::string reasonText(std::error_code reason) {
    std::string text = trim(platform::systemErrorText(reason));
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

void tellUser(std::string_view sentence) {
    platform::writeAll(platform::standardError(), "varimux: " + std::string(sentence) + "\n");
}

std::vector<std::string> startupWarnings(const RunSettings& settings,
                                         const TranslationRules& rules) {
    std::vector<std::string> warnings;
    const std::string& file = settings.translationFile;
    for (const LoadWarning& warning : rules.warnings) {
        warnings.push_back(file +
                           (warning.line == 0 ? "" : ", line " + std::to_string(warning.line)) +
                           ": " + warning.text + ".");
    }
    if (!settings.priority.empty() && !resolvePriorityWord(settings.priority)) {
        const std::string source =
            rules.settings.priority
                ? file + ", line " + std::to_string(rules.settings.priorityLine) + ": "
                : "";
        warnings.push_back(source + "the priority '" + settings.priority +
                           "' is no priority word (low, normal, high), so the server follows "
                           "Varimux's own priority.");
    }
    // A value from the file was judged where it stands.
    if (!rules.settings.debug && (settings.debug < 0 || settings.debug > 3)) {
        warnings.push_back("/d takes 0, 1, 2 or 3, not " + std::to_string(settings.debug) + ".");
    }
    return warnings;
}

std::string logNotOpened(const std::string& name, std::error_code reason) {
    return "the log " + trim(name) + " cannot be opened (" + reasonText(reason) +
           "), so this run keeps no log.";
}

}  // namespace varimux
