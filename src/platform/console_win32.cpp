/*
 * Gives Varimux on Windows a console screen buffer of its own for debug output, apart from
 * standard output. Opening makes the new buffer the active one. Each write sets its colour,
 * writes, then sets the plain colours back, so a colour never carries into the next write. Closing
 * detaches the console and closes the buffer.
 */
#include "platform/console.h"
#include "platform/handle_win32.h"

namespace varimux::platform {

namespace {

// Red, green and blue without intensity: the plain colour that each write returns to.
constexpr WORD ownColours = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

WORD attributeOf(ScreenColour colour) {
    switch (colour) {
        case ScreenColour::brightBlue:
            return FOREGROUND_BLUE | FOREGROUND_INTENSITY;
        case ScreenColour::brightRed:
            return FOREGROUND_RED | FOREGROUND_INTENSITY;
        case ScreenColour::brightGreen:
            return FOREGROUND_GREEN | FOREGROUND_INTENSITY;
        case ScreenColour::brightYellow:
            return FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY;
        case ScreenColour::plain:
            break;
    }
    return ownColours;
}

}  // namespace

Handle openDebugScreen() {
    // Fails when Varimux has a console already; that one is used then.
    ::AllocConsole();
    // Inheritable, so a child started with inherited handles can be given the debug screen too.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    Handle screen =
        fromWin32(::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                              &inheritable, CONSOLE_TEXTMODE_BUFFER, nullptr));
    if (screen != noHandle) ::SetConsoleActiveScreenBuffer(toWin32(screen));
    return screen;
}

bool writeDebugScreen(Handle screen, std::string_view text, ScreenColour colour) {
    ::SetConsoleTextAttribute(toWin32(screen), attributeOf(colour));
    DWORD written = 0;
    // Whole only when the call succeeded and took every byte; the colour is set back either way.
    bool whole = ::WriteConsoleA(toWin32(screen), text.data(), static_cast<DWORD>(text.size()),
                                 &written, nullptr) != 0 &&
                 written == text.size();
    ::SetConsoleTextAttribute(toWin32(screen), ownColours);
    return whole;
}

void closeDebugScreen(Handle screen) {
    ::FreeConsole();
    ::CloseHandle(toWin32(screen));
}

}  // namespace varimux::platform
