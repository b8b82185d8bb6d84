#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/cancellable_read.h"

namespace varimux::platform {

CancellableRead::CancellableRead() = default;

CancellableRead::~CancellableRead() = default;

bool CancellableRead::readsBeforeWaiting(int descriptor) {
    if (descriptor != modeKnownFor) {
        const int flags = ::fcntl(descriptor, F_GETFL);
        nonBlocking = flags >= 0 && (flags & O_NONBLOCK) != 0;
        modeKnownFor = descriptor;
    }
    return nonBlocking;
}

ReadOutcome CancellableRead::read(Handle handle, char* buffer, std::size_t capacity) {
    const int descriptor = static_cast<int>(handle);
    if (cancelRequested) return {ReadOutcome::cancelled};
    // A descriptor that never blocks (Varimux's own end of the server's output) is read
    // at once and waited on only when it is empty: one call a read while data flows. Any
    // other may be shared (a terminal, a shell's pipe) and keeps blocking, so the wait
    // comes first, or a cancel could not end a read that blocks for good.
    bool waitFirst = !readsBeforeWaiting(descriptor);
    pollfd watched[2] = {{descriptor, POLLIN, 0}, {wake.readEnd(), POLLIN, 0}};
    for (;;) {
        if (waitFirst) {
            int ready = ::poll(watched, 2, -1);
            if (ready < 0) {
                if (errno == EINTR) continue;
                return {ReadOutcome::failed};
            }
            if (watched[1].revents != 0) return {ReadOutcome::cancelled};
            if (watched[0].revents & POLLNVAL) return {ReadOutcome::failed};
        }
        waitFirst = true;
        ssize_t got = ::read(descriptor, buffer, capacity);
        if (got > 0) return {ReadOutcome::data, static_cast<std::size_t>(got)};
        if (got == 0) return {ReadOutcome::end};
        if (errno == EINTR || errno == EAGAIN) continue;
        // A writer that vanished while holding a terminal reads as the end, too.
        if (errno == EIO) return {ReadOutcome::end};
        return {ReadOutcome::failed};
    }
}

bool CancellableRead::waitForInput(Handle handle, std::chrono::milliseconds pause) {
    pollfd watched[2] = {{static_cast<int>(handle), POLLIN, 0}, {wake.readEnd(), POLLIN, 0}};
    int ready;
    do {
        ready = ::poll(watched, 2, static_cast<int>(pause.count()));
    } while (ready < 0 && errno == EINTR);
    return ready != 0;
}

void CancellableRead::cancel() {
    cancelRequested = true;
    wake.wake();
}

std::error_code CancellableRead::rearm() {
    if (std::error_code failed = wake.open()) return failed;
    cancelRequested = false;
    modeKnownFor = -1;
    wake.drain();
    return {};
}

}  // namespace varimux::platform
