#include "platform/wake_pipe_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace varimux::platform {

WakePipe::WakePipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        readFd = ends[0];
        writeFd = ends[1];
    }
}

WakePipe::~WakePipe() {
    if (readFd >= 0) ::close(readFd);
    if (writeFd >= 0) ::close(writeFd);
}

void WakePipe::wake() {
    char wake = 1;
    // A full pipe already says "wake"; nothing more to add.
    while (::write(writeFd, &wake, 1) < 0 && errno == EINTR) {
    }
}

void WakePipe::drain() {
    char drained[64];
    while (::read(readFd, drained, sizeof drained) > 0) {
    }
}

}  // namespace varimux::platform
