#include "diag/debug_console.h"

#include <cstdlib>

#include "diag/log.h"

namespace varimux {

namespace {

constexpr std::string_view dropNotice =
    "Debug output was dropped: nobody read this terminal for a while\n";

char markOf(Colour colour) {
    if (colour == serverBoundColour) return clientMark;
    if (colour == clientBoundColour) return serverMark;
    return eventMark;
}

// NO_COLOR set to anything but the empty text asks every program for plain text.
bool colourRefused() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && *value != '\0';
}

}  // namespace

std::string visibleText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        const bool lineEnd =
            byte == '\n' || (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
        if (byte == 0x7F) {
            shown += "^?";
        } else if (byte < 0x20 && byte != '\t' && !lineEnd) {
            shown += '^';
            shown += static_cast<char>(byte + 0x40);
        } else if (byte == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // UTF-8 for a C1 control, which terminals obey like ESC and a letter.
            shown += "M-^";
            shown += static_cast<char>(static_cast<unsigned char>(text[++i]) - 0x40);
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}

DebugConsole::~DebugConsole() {
    if (screen != platform::noHandle) platform::closeDebugScreen(screen);
}

bool DebugConsole::open() {
    screen = platform::openDebugScreen();
    plain = colourRefused();
    return screen != platform::noHandle;
}

std::string DebugConsole::shown(std::string_view text, Colour colour) {
    std::string visible = visibleText(text);
    if (!plain) return visible;
    std::string marked;
    for (std::size_t start = 0; start < visible.size();) {
        std::size_t end = visible.find('\n', start);
        end = end == std::string::npos ? visible.size() : end + 1;
        if (atLineStart) marked.append({markOf(colour), ' '});
        marked.append(visible, start, end - start);
        atLineStart = visible[end - 1] == '\n';
        start = end;
    }
    return marked;
}

bool DebugConsole::write(std::string_view text, Colour colour) {
    if (screen == platform::noHandle) return false;
    std::lock_guard<std::mutex> hold(lock);
    if (dropped == Dropped::untold) {
        // On a line of its own, even when the drop cut a line short.
        std::string notice = shown(dropNotice, eventColour);
        if (platform::writeDebugScreen(screen, "\n" + notice, plain ? Colour::plain : eventColour))
            dropped = Dropped::told;
    }
    const bool whole =
        platform::writeDebugScreen(screen, shown(text, colour), plain ? Colour::plain : colour);
    if (!whole && dropped == Dropped::never) dropped = Dropped::untold;
    return whole;
}

}  // namespace varimux
