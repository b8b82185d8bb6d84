#include <poll.h>

#include <cerrno>

#include "platform/hangup_watch.h"

namespace varimux::platform {

HangupWatch::HangupWatch() = default;

HangupWatch::~HangupWatch() = default;

bool HangupWatch::wait(Handle handle) {
    // Asking for no event at all leaves only the hang-up to report: a pipe whose writers
    // have all gone, or a terminal that hung up. A file never reports it.
    pollfd watched[2] = {{static_cast<int>(handle), 0, 0}, {wake.readEnd(), POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            watched[0].fd = -1;  // a handle poll refuses is watched no more
            continue;
        }
        if (watched[1].revents != 0) return false;
        if (watched[0].revents & POLLHUP) return true;
        if (watched[0].revents != 0) watched[0].fd = -1;
    }
}

void HangupWatch::cancel() {
    wake.wake();
}

}  // namespace varimux::platform
