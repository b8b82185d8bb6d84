#pragma once

#include <string>
#include <vector>

#include "driver/run_settings.h"
#include "rules/translation_file.h"

namespace varimux {

// Reads the translation file line by line, as every run does. A file that cannot be
// read gives empty rules and a warning on line 0, unless it is missing and mayBeMissing.
TranslationRules loadTranslationFile(const std::string& fileName, bool mayBeMissing);

// Loads settings.translationFile as a run does, with the file's settings over those given,
// and tells its warnings on standard error; returns them. A missing file is warned about
// unless mayBeMissing.
std::vector<std::string> loadAsRunAndWarn(RunSettings& settings, TranslationRules& rules,
                                          bool mayBeMissing);

// False, after telling why, when a file named to --check or --translate cannot be read:
// unlike a run's, it is the whole point of the request.
bool namedFileReadable(const std::string& name);

}  // namespace varimux
