#pragma once

#include <string>
#include <vector>

#include "driver/run_settings.h"
#include "rules/translation_file.h"

namespace varimux {

// "varimux --check [file]": loads the translation file as a run does, over the settings
// the options gave, tells its warnings on standard error and what it sets up on standard
// output. 0 when there is nothing to warn about, 1 otherwise, 2 when the file cannot be
// read or more than one file is named.
int checkTranslationFile(RunSettings& settings, const std::vector<std::string>& operands);

// Loads settings.translationFile as a run does, with the file's settings over those given,
// and tells its warnings on standard error; returns them. A missing file is warned about
// unless mayBeMissing.
std::vector<std::string> loadAsRunAndWarn(RunSettings& settings, TranslationRules& rules,
                                          bool mayBeMissing);

// False, after telling why, when a file named to --check or --translate cannot be read:
// unlike a run's, it is the whole point of the request.
bool namedFileReadable(const std::string& name);

// What the rules and settings come to, as the check shows them.
std::string checkSummary(const RunSettings& settings, const TranslationRules& rules);

}  // namespace varimux
