#pragma once

#include <string>
#include <vector>

#include "driver/run_settings.h"
#include "rules/translation_file.h"

namespace varimux {

// "varimux --check [file]": loads the translation file as a run does, tells its warnings
// on standard error and what it sets up on standard output. 0 when there is nothing to
// warn about, 1 otherwise.
int checkTranslationFile(const std::vector<std::string>& arguments);

// What the rules and settings come to, as the check shows them.
std::string checkSummary(const RunSettings& settings, const TranslationRules& rules);

}  // namespace varimux
