#pragma once

#include <cstdint>

namespace varimux::platform {

// Milliseconds on a steady clock as an unsigned 32-bit count that wraps.
std::uint32_t tickCount();

}  // namespace varimux::platform
