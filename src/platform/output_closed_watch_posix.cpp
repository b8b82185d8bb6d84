#include <poll.h>

#include <cerrno>

#include "platform/output_closed_watch.h"

namespace varimux::platform {

OutputClosedWatch::OutputClosedWatch() = default;

OutputClosedWatch::~OutputClosedWatch() = default;

std::error_code OutputClosedWatch::open() {
    return wake.open();
}

bool OutputClosedWatch::wait(Handle handle) {
    // Asking for no event at all leaves only the end to report: the write end of a pipe
    // whose readers have all gone reports an error, a terminal that hung up a hang-up. A
    // file never reports either.
    pollfd watched[2] = {{static_cast<int>(handle), 0, 0}, {wake.readEnd(), POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            watched[0].fd = -1;  // a handle poll refuses is watched no more
            continue;
        }
        if (watched[1].revents != 0) return false;
        if (watched[0].revents & (POLLHUP | POLLERR)) return true;
        if (watched[0].revents != 0) watched[0].fd = -1;
    }
}

void OutputClosedWatch::cancel() {
    wake.wake();
}

}  // namespace varimux::platform
