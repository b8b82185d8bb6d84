#pragma once

#include <string>
#include <vector>

#include "driver/run_settings.h"
#include "rules/translation_file.h"

namespace varimux {

// "varimux --check [--list] [file]": loads the translation file as a run does, over the
// settings the options gave, tells its warnings on standard error and what it sets up on
// standard output, with every rule when listRules. 0 when there is nothing to warn about,
// 1 otherwise, 2 when the file cannot be read or more than one file is named.
int checkTranslationFile(RunSettings& settings, const std::vector<std::string>& operands,
                         bool listRules);

// What the rules and settings come to, as the check shows them: per section its rules and
// the engine that scans for their keys, each rule when listRules.
std::string checkSummary(const RunSettings& settings, const TranslationRules& rules,
                         bool listRules = false);

}  // namespace varimux
