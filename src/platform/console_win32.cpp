#include "platform/console.h"
#include "platform/handle_win32.h"

namespace varimux::platform {

Handle openDebugScreen() {
    // Fails when Varimux has a console already; that one is used then.
    ::AllocConsole();
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    Handle screen =
        fromWin32(::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                              &inheritable, CONSOLE_TEXTMODE_BUFFER, nullptr));
    if (screen != noHandle) ::SetConsoleActiveScreenBuffer(toWin32(screen));
    return screen;
}

bool writeDebugScreen(Handle screen, std::string_view text, std::uint16_t attribute) {
    constexpr WORD ownColours = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
    ::SetConsoleTextAttribute(toWin32(screen), attribute == plainText ? ownColours : attribute);
    DWORD written = 0;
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
