/*
 * Owns both ends of a non-blocking pipe: wake() writes one byte and drain() reads until the pipe
 * is empty.
 */
#include "platform/wake_pipe_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_error.h"

namespace varimux::platform {

WakePipe::~WakePipe() {
    if (readFd >= 0) ::close(readFd);
    if (writeFd >= 0) ::close(writeFd);
}

std::error_code WakePipe::open() {
    // Opening twice keeps the existing pipe.
    if (readFd >= 0) return {};
    int ends[2];
    // Non-blocking, so a full pipe ends wake() and an empty one ends drain() instead of blocking.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return lastError();
    readFd = ends[0];
    writeFd = ends[1];
    return {};
}

void WakePipe::wake() {
    if (writeFd < 0) return;
    char wake = 1;
    // A full pipe already says "wake"; nothing more to add.
    while (::write(writeFd, &wake, 1) < 0 && errno == EINTR) {
    }
}

void WakePipe::drain() {
    if (readFd < 0) return;
    char drained[64];
    while (::read(readFd, drained, sizeof drained) > 0) {
    }
}

}  // namespace varimux::platform
