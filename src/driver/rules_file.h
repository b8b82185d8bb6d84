#pragma once

#include <string>

#include "rules/translation_file.h"

namespace varimux {

// Reads the translation file line by line, as every run does. A file that cannot be
// read gives empty rules and a warning on line 0, unless it is missing and mayBeMissing.
TranslationRules loadTranslationFile(const std::string& fileName, bool mayBeMissing);

}  // namespace varimux
