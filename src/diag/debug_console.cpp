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
    if (colour == answerColour) return answerMark;
    return eventMark;
}

bool isC1(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 0x80 && byte < 0xA0;
}

// The length of the well-formed UTF-8 character at the start of text, or 0.
std::size_t utf8Length(std::string_view text) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || text.size() < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[k]);
        if (next < 0x80 || next > 0xBF) return 0;
    }
    // Overlong forms and surrogates are no characters, and stay byte by byte.
    const unsigned char second = static_cast<unsigned char>(text[1]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

}  // namespace

// NO_COLOR set to anything but the empty text asks every program for plain text.
bool colourRefused() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && *value != '\0';
}

std::string visibleText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        const bool lineEnd =
            byte == '\n' || (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
        if (byte == 0x7F) {
            shown += "^?";
        } else if (byte < 0x20 && byte != '\t' && !lineEnd) {
            shown += '^';
            shown += static_cast<char>(byte + 0x40);
        } else if (byte == 0xC2 && i + 1 < text.size() && isC1(text[i + 1])) {
            // UTF-8 for a C1 control, which terminals obey like ESC and a letter.
            shown += "M-^";
            shown += static_cast<char>(static_cast<unsigned char>(text[++i]) - 0x40);
        } else if (std::size_t length = utf8Length(text.substr(i)); length > 1) {
            // A whole character: its bytes after the first are no controls.
            shown.append(text, i, length);
            i += length;
            continue;
        } else if (isC1(text[i])) {
            // A C1 control on its own: an 8-bit terminal obeys it like ESC and a letter.
            shown += "M-^";
            shown += static_cast<char>(byte - 0x40);
        } else {
            shown += static_cast<char>(byte);
        }
        ++i;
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
