/*
 * Reads errno into an error_code and gives its text, using strerror for system and generic codes
 * and the category's own message otherwise.
 */
#include <cerrno>
#include <cstring>

#include "platform/system_error.h"

namespace varimux::platform {

std::error_code lastError() {
    return {errno, std::system_category()};
}

bool namesNoFile(std::error_code reason) {
    // Compares by equivalence, so ENOENT in either category matches.
    return reason == std::errc::no_such_file_or_directory;
}

std::string systemErrorText(std::error_code reason) {
    if (!reason) return {};
    if (reason.category() == std::system_category() || reason.category() == std::generic_category())
        return std::strerror(reason.value());
    return reason.message();
}

}  // namespace varimux::platform
