#include "diag/debug_console.h"

namespace varimux {

DebugConsole::~DebugConsole() {
    if (screen != platform::noHandle) platform::closeDebugScreen(screen);
}

bool DebugConsole::open() {
    screen = platform::openDebugScreen();
    return screen != platform::noHandle;
}

bool DebugConsole::write(std::string_view text, Colour colour) {
    if (screen == platform::noHandle) return false;
    std::lock_guard<std::mutex> hold(lock);
    return platform::writeDebugScreen(screen, text, colour);
}

}  // namespace varimux
