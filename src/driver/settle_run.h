#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/run_settings.h"
#include "rules/translation_file.h"

namespace varimux {

// Settles a run from the arguments and the translation file, telling what a person should
// know on the way. Gives the exit code when the arguments asked for something else (help,
// the version, a check, a translation), were wrong, or leave nothing to run; none when
// the server is to be started.
std::optional<int> settleRun(const std::vector<std::string>& arguments, RunSettings& settings,
                             TranslationRules& rules);

}  // namespace varimux
