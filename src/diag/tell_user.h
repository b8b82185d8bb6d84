#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace varimux {

// For the person who started Varimux, never for the client: "varimux: " and the
// sentence on standard error.
void tellUser(std::string_view sentence);

// The system's reason for a failure, without the line end and full stop some systems
// end it with.
std::string reasonText(std::error_code reason);

}  // namespace varimux
