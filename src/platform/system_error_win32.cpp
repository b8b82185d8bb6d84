/*
 * Turns GetLastError into a system_category code and gives its text through FormatMessageA,
 * leaving other categories to their own messages.
 */
#include <windows.h>

#include "platform/system_error.h"

namespace varimux::platform {

std::error_code lastError() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

bool namesNoFile(std::error_code reason) {
    if (reason.category() != std::system_category())
        return reason == std::errc::no_such_file_or_directory;
    // Both a missing file and a missing folder on its path count as no file.
    return reason.value() == ERROR_FILE_NOT_FOUND || reason.value() == ERROR_PATH_NOT_FOUND;
}

std::string systemErrorText(std::error_code reason) {
    if (!reason) return {};
    if (reason.category() != std::system_category()) return reason.message();
    char text[256];
    // Without arguments to fill them, a message's inserts are left as they stand.
    DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                         static_cast<DWORD>(reason.value()), 0, text, sizeof text, nullptr);
    // FormatMessageA returns 0 on failure, which gives an empty text.
    return std::string(text, length);
}

}  // namespace varimux::platform
