#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/cancellable_read.h"

namespace varimux::platform {

CancellableRead::CancellableRead() = default;

CancellableRead::~CancellableRead() = default;

ReadOutcome CancellableRead::read(Handle handle, char* buffer, std::size_t capacity) {
    pollfd watched[2] = {{static_cast<int>(handle), POLLIN, 0}, {wake.readEnd(), POLLIN, 0}};
    for (;;) {
        // Waiting first lets a cancel interrupt a read that would block for good.
        int ready = ::poll(watched, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return {ReadOutcome::failed};
        }
        if (watched[1].revents != 0) return {ReadOutcome::cancelled};
        if (watched[0].revents & POLLNVAL) return {ReadOutcome::failed};
        ssize_t got = ::read(static_cast<int>(handle), buffer, capacity);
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
    wake.wake();
}

std::error_code CancellableRead::rearm() {
    if (std::error_code failed = wake.open()) return failed;
    wake.drain();
    return {};
}

}  // namespace varimux::platform
