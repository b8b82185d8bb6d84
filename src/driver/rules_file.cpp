#include "driver/rules_file.h"

#include "diag/tell_user.h"
#include "diag/text_file.h"
#include "platform/system_error.h"

namespace varimux {

TranslationRules loadTranslationFile(const std::string& fileName, bool mayBeMissing) {
    TranslationLoader loader;
    TextFile file;
    if (std::error_code failed = file.open(fileName)) {
        TranslationRules rules = loader.finish();
        if (!mayBeMissing || !platform::namesNoFile(failed)) {
            rules.warnings.push_back(
                {0, "cannot be read (" + reasonText(failed) + "), so no rules are loaded"});
        }
        return rules;
    }
    std::string line;
    while (file.readLine(line, translationLineReadLimit) != TextFile::Read::ended &&
           loader.takeLine(line)) {
    }
    return loader.finish();
}

}  // namespace varimux
