#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/console.h"
#include "platform/io.h"

namespace varimux::platform {

namespace {

// ANSI colour for a console attribute: 30 + the RGB bits, 90 + them when bright.
std::string colourSequence(std::uint16_t attribute) {
    int rgb = ((attribute & foregroundRed) ? 1 : 0) | ((attribute & foregroundGreen) ? 2 : 0) |
              ((attribute & foregroundBlue) ? 4 : 0);
    int code = ((attribute & foregroundIntensity) ? 90 : 30) + rgb;
    return "\x1b[" + std::to_string(code) + "m";
}

constexpr std::string_view resetColour = "\x1b[0m";

}  // namespace

Handle openDebugScreen() {
    // The controlling terminal, not stdout: stdout belongs to the client.
    int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return fd < 0 ? noHandle : fd;
}

bool writeDebugScreen(Handle screen, std::string_view text, std::uint16_t attribute) {
    return writeAll(screen, colourSequence(attribute).append(text));
}

void closeDebugScreen(Handle screen) {
    writeAll(screen, resetColour);
    ::close(static_cast<int>(screen));
}

}  // namespace varimux::platform
