#pragma once

#include <cstddef>
#include <optional>

#include "platform/handle.h"

namespace varimux::platform {

// The width in columns of the terminal the handle writes to: none when it writes to no
// terminal (a file, a pipe), 0 when the terminal does not tell its width.
std::optional<std::size_t> terminalColumns(Handle handle);

}  // namespace varimux::platform
