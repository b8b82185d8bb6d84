#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "driver/run_settings.h"
#include "rules/translation_file.h"

namespace varimux {

// For the person who started Varimux, never for the client: "varimux: " and the
// sentence on standard error.
void tellUser(std::string_view sentence);

// Every warning about the translation file and the settings now in force, each a
// sentence that names the file and line where one applies.
std::vector<std::string> startupWarnings(const RunSettings& settings,
                                         const TranslationRules& rules);

// The system's reason for a failure, without the line end and full stop some systems
// end it with.
std::string reasonText(std::error_code reason);

std::string logNotOpened(const std::string& name, std::error_code reason);

}  // namespace varimux
