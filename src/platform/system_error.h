#pragma once

#include <string>
#include <system_error>

namespace varimux::platform {

// The reason the system gave for the calling thread's last failed call (errno,
// GetLastError). Read it at once: any later call may change it.
std::error_code lastError();

// True when the failure is that no file has the name.
bool namesNoFile(std::error_code reason);

// The system's message for a failure (strerror, FormatMessageA); empty when it has none.
std::string systemErrorText(std::error_code reason);

}  // namespace varimux::platform
