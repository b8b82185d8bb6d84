#pragma once

#include <cstdint>
#include <mutex>
#include <string_view>

#include "platform/console.h"

namespace varimux {

using Colour = std::uint16_t;
inline constexpr Colour serverBoundColour =
    platform::foregroundBlue | platform::foregroundIntensity;
inline constexpr Colour clientBoundColour = platform::foregroundRed | platform::foregroundIntensity;
inline constexpr Colour eventColour = platform::foregroundGreen | platform::foregroundIntensity;

// Shows the traffic in colour on a screen of its own. Closed, it shows nothing.
class DebugConsole {
  public:
    DebugConsole() = default;
    ~DebugConsole();
    DebugConsole(const DebugConsole&) = delete;
    DebugConsole& operator=(const DebugConsole&) = delete;

    bool open();
    // The text goes out as it is, in one piece and in its colour.
    bool write(std::string_view text, Colour colour);

  private:
    std::mutex lock;
    platform::Handle screen = platform::noHandle;
};

}  // namespace varimux
