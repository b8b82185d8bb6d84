#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/console.h"
#include "platform/io.h"

namespace varimux::platform {

namespace {

// ANSI's bright foreground colours.
std::string_view colourSequence(ScreenColour colour) {
    switch (colour) {
        case ScreenColour::brightBlue:
            return "\x1b[94m";
        case ScreenColour::brightRed:
            return "\x1b[91m";
        case ScreenColour::brightGreen:
            return "\x1b[92m";
        case ScreenColour::brightYellow:
            return "\x1b[93m";
        case ScreenColour::plain:
            break;
    }
    return {};
}

constexpr std::string_view resetColour = "\x1b[0m";

// Each line coloured and the colour reset before its line end, so nothing typed on the
// same terminal afterwards comes out coloured.
std::string colouredLines(std::string_view text, ScreenColour screenColour) {
    const std::string_view colour = colourSequence(screenColour);
    std::string bytes;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::size_t lineEnd = end == std::string_view::npos ? text.size() : end;
        if (lineEnd > 0 && end != std::string_view::npos && text[lineEnd - 1] == '\r') --lineEnd;
        bytes.append(colour).append(text.substr(0, lineEnd)).append(resetColour);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        bytes.append(text.substr(lineEnd, next - lineEnd));
        text.remove_prefix(next);
    }
    return bytes;
}

}  // namespace

Handle openDebugScreen() {
    // The controlling terminal, not stdout: stdout belongs to the client. Non-blocking,
    // so a terminal nobody reads refuses output instead of stopping the writer.
    int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    return fd < 0 ? noHandle : fd;
}

bool writeDebugScreen(Handle screen, std::string_view text, ScreenColour colour) {
    return writeAll(
        screen, colour == ScreenColour::plain ? std::string(text) : colouredLines(text, colour));
}

void closeDebugScreen(Handle screen) {
    ::close(static_cast<int>(screen));
}

}  // namespace varimux::platform
