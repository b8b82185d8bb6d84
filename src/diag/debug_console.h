#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace varimux {

using Colour = platform::ScreenColour;
inline constexpr Colour serverBoundColour = Colour::brightBlue;
inline constexpr Colour clientBoundColour = Colour::brightRed;
inline constexpr Colour eventColour = Colour::brightGreen;
// An answer that Varimux gives itself, to either side.
inline constexpr Colour answerColour = Colour::brightYellow;

// True when the environment asks every program for plain text (NO_COLOR).
bool colourRefused();

// The text as the console shows it: control bytes other than TAB and the line ends
// written visibly (ESC as ^[, DEL as ^?, the C1 control U+009B as M-^[, and so the byte
// 0x9B outside a UTF-8 character), so a peer's escape sequences never reach the
// terminal, whether it reads UTF-8 or 8-bit bytes.
std::string visibleText(std::string_view text);

// Shows the traffic in colour on a screen of its own, or, when the environment asks for
// no colour (NO_COLOR), in plain text with the log's mark before each line. Closed, it
// shows nothing. A screen nobody reads never holds up a writer: what it does not take
// is dropped, and the first drop is told on the screen once it takes text again.
class DebugConsole {
  public:
    DebugConsole() = default;
    ~DebugConsole();
    DebugConsole(const DebugConsole&) = delete;
    DebugConsole& operator=(const DebugConsole&) = delete;

    bool open();
    // The text goes out in one piece and in its colour.
    bool write(std::string_view text, Colour colour);

  private:
    std::string shown(std::string_view text, Colour colour);

    std::mutex lock;
    platform::Handle screen = platform::noHandle;
    bool plain = false;
    bool atLineStart = true;
    enum class Dropped { never, untold, told } dropped = Dropped::never;
};

}  // namespace varimux
