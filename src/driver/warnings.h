#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "driver/run_settings.h"
#include "rules/translation_file.h"

namespace varimux {

// Every warning about the translation file and the settings now in force, each a
// sentence that names the file and line where one applies.
std::vector<std::string> startupWarnings(const RunSettings& settings,
                                         const TranslationRules& rules);

// Why the server cannot start in the folder given to -w or WorkingFolder.
std::string folderRefusal(const std::string& folder, std::error_code reason);

std::string logNotOpened(const std::string& name, std::error_code reason);

}  // namespace varimux
