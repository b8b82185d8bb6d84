#include "platform/handle_win32.h"
#include "platform/terminal.h"

namespace varimux::platform {

std::optional<std::size_t> terminalColumns(Handle handle) {
    // Only a console has a screen buffer; a file or a pipe fails the call.
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (!::GetConsoleScreenBufferInfo(toWin32(handle), &screen)) return std::nullopt;
    return static_cast<std::size_t>(screen.srWindow.Right - screen.srWindow.Left + 1);
}

}  // namespace varimux::platform
