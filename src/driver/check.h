#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/run_settings.h"
#include "rules/translation_file.h"

namespace varimux {

// "varimux --check [file]": loads the translation file as a run does, tells its warnings
// on standard error and what it sets up on standard output. 0 when there is nothing to
// warn about, 1 otherwise.
int checkTranslationFile(const std::vector<std::string>& arguments);

// Loads settings.translationFile as a run does, with the file's settings over those given,
// and tells its warnings on standard error; returns them. A missing file is warned about
// unless mayBeMissing.
std::vector<std::string> loadAsRunAndWarn(RunSettings& settings, TranslationRules& rules,
                                          bool mayBeMissing);

// A setting's text with its control bytes written as the file's escapes would.
std::string escaped(std::string_view text);

// What the rules and settings come to, as the check shows them.
std::string checkSummary(const RunSettings& settings, const TranslationRules& rules);

}  // namespace varimux
