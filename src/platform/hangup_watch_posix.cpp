#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/hangup_watch.h"

namespace varimux::platform {

HangupWatch::HangupWatch() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = ends[0];
        wakeWrite = ends[1];
    }
}

HangupWatch::~HangupWatch() {
    if (wakeRead >= 0) ::close(wakeRead);
    if (wakeWrite >= 0) ::close(wakeWrite);
}

bool HangupWatch::wait(Handle handle) {
    // Asking for no event at all leaves only the hang-up to report: a pipe whose writers
    // have all gone, or a terminal that hung up. A file never reports it.
    pollfd watched[2] = {{static_cast<int>(handle), 0, 0}, {wakeRead, POLLIN, 0}};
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
    char wake = 1;
    while (::write(wakeWrite, &wake, 1) < 0 && errno == EINTR) {
    }
}

}  // namespace varimux::platform
