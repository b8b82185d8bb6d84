#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/cancellable_write.h"
#include "platform/gathered_bytes_posix.h"
#include "platform/non_blocking_posix.h"

namespace varimux::platform {

CancellableWrite::CancellableWrite(OwnedHandle pipeEnd) : handle(std::move(pipeEnd)) {
    // Without blocking, a write takes what fits and the wait for room is a poll that a
    // cancel can end. The flag is this end's own: the reader's end keeps blocking.
    setNonBlocking(static_cast<int>(handle.get()));
}

CancellableWrite::~CancellableWrite() = default;

std::error_code CancellableWrite::open() {
    return wake.open();
}

bool CancellableWrite::writeAll(std::string_view first, std::string_view second) const {
    int fd = static_cast<int>(handle.get());
    GatheredBytes bytes(first, second);
    while (!bytes.empty()) {
        ssize_t got = ::writev(fd, bytes.pieces(), bytes.pieceCount());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno != EAGAIN) return false;
        if (got > 0) bytes.consume(static_cast<std::size_t>(got));
        // A write that took only part filled the pipe: the next one would find no room.
        if (bytes.empty()) break;
        pollfd watched[2] = {{fd, POLLOUT, 0}, {wake.readEnd(), POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0 && errno != EINTR) return false;
        if (watched[1].revents != 0) return false;
    }
    return true;
}

void CancellableWrite::cancel() {
    wake.wake();
}

}  // namespace varimux::platform
