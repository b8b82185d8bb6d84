/*
 * Reports a terminal's width through isatty and the TIOCGWINSZ ioctl.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/terminal.h"

namespace varimux::platform {

std::optional<std::size_t> terminalColumns(Handle handle) {
    const int fd = static_cast<int>(handle);
    if (::isatty(fd) == 0) return std::nullopt;
    winsize size{};
    // A terminal that fails the query reads as 0 columns.
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

}  // namespace varimux::platform
