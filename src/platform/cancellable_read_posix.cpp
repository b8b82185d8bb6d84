#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/cancellable_read.h"
#include "platform/run_wait.h"

namespace varimux::platform {

namespace {

// How long a read that asked for the job's stop waits before it tries again.
constexpr int stopTakenPause = 10;

// What a failed read tells; an interruption or an empty pipe is no outcome yet.
ReadOutcome failedReadOutcome() {
    // A writer that vanished while holding a terminal reads as the end, too.
    return {errno == EIO ? ReadOutcome::end : ReadOutcome::failed};
}

ReadOutcome readOutcome(long got) {
    if (got > 0) return {ReadOutcome::data, static_cast<std::size_t>(got)};
    if (got == 0) return {ReadOutcome::end};
    return failedReadOutcome();
}

// A job in the background that reads its terminal is answered EIO, not stopped, while
// SIGTTIN waits blocked for main's wait; as a shell's job, it is stopped instead, and reads
// again once it goes on. Another terminal (a server's, whose end reads as EIO) is not its own.
bool readsItsTerminalInTheBackground(int descriptor) {
    const pid_t foreground = ::tcgetpgrp(descriptor);
    return foreground > 0 && foreground != ::getpgrp() && ::tcgetsid(descriptor) == ::getsid(0) &&
           canBeStopped();
}

}  // namespace

CancellableRead::CancellableRead() = default;

CancellableRead::~CancellableRead() = default;

CancellableRead::Mode CancellableRead::modeOf(int descriptor) {
    if (descriptor == modeKnownFor) return mode;
    modeKnownFor = descriptor;
    const int flags = ::fcntl(descriptor, F_GETFL);
    struct stat info;
    if (flags >= 0 && (flags & O_NONBLOCK) != 0) {
        mode = Mode::nonBlocking;
    } else if (::fstat(descriptor, &info) == 0 && S_ISFIFO(info.st_mode)) {
        // A pipe others may share keeps blocking, but one read of it can be asked not to.
        mode = Mode::noWaitReads;
    } else {
        mode = Mode::waitFirst;
    }
    return mode;
}

long CancellableRead::readWithoutWaiting(int descriptor, char* buffer, std::size_t capacity) {
    if (mode == Mode::nonBlocking) return ::read(descriptor, buffer, capacity);
    iovec into{buffer, capacity};
    const long got = ::preadv2(descriptor, &into, 1, -1, RWF_NOWAIT);
    // A system that cannot read this pipe so is not asked again: every read waits first.
    if (got < 0 && errno != EAGAIN && errno != EINTR) {
        mode = Mode::waitFirst;
        errno = EAGAIN;
    }
    return got;
}

ReadOutcome CancellableRead::read(Handle handle, char* buffer, std::size_t capacity,
                                  std::optional<std::chrono::milliseconds> waitAtMost) {
    const int descriptor = static_cast<int>(handle);
    if (cancelRequested) return {ReadOutcome::cancelled};
    // A descriptor that keeps blocking (a terminal, a file) is only read once a wait said
    // it has something, or a cancel could not end a read that blocks for good.
    bool tryFirst = moreWaiting && modeOf(descriptor) != Mode::waitFirst;
    pollfd watched[2] = {{descriptor, POLLIN, 0}, {wake.readEnd(), POLLIN, 0}};
    for (;;) {
        long got;
        if (tryFirst) {
            got = readWithoutWaiting(descriptor, buffer, capacity);
        } else {
            const int ready =
                ::poll(watched, 2, waitAtMost ? static_cast<int>(waitAtMost->count()) : -1);
            if (ready < 0) {
                if (errno == EINTR) continue;
                return {ReadOutcome::failed};
            }
            if (ready == 0) return {ReadOutcome::quiet};
            if (watched[1].revents != 0) return {ReadOutcome::cancelled};
            if (watched[0].revents & POLLNVAL) return {ReadOutcome::failed};
            // A shared pipe may have been emptied by another reader since the wait.
            got = modeOf(descriptor) == Mode::waitFirst
                      ? ::read(descriptor, buffer, capacity)
                      : readWithoutWaiting(descriptor, buffer, capacity);
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            tryFirst = tryFirst && errno == EINTR;
            continue;
        }
        if (got < 0 && errno == EIO && readsItsTerminalInTheBackground(descriptor)) {
            ::kill(::getpid(), SIGTTIN);
            // Until main has stopped the job; a cancel still ends the read meanwhile.
            pollfd wakeOnly{wake.readEnd(), POLLIN, 0};
            if (::poll(&wakeOnly, 1, stopTakenPause) > 0) return {ReadOutcome::cancelled};
            tryFirst = false;
            continue;
        }
        moreWaiting = got > 0 && (tryFirst || static_cast<std::size_t>(got) >= capacity / 2);
        return readOutcome(got);
    }
}

void CancellableRead::cancel() {
    cancelRequested = true;
    wake.wake();
}

std::error_code CancellableRead::rearm() {
    if (std::error_code failed = wake.open()) return failed;
    cancelRequested = false;
    modeKnownFor = -1;
    moreWaiting = true;
    wake.drain();
    return {};
}

}  // namespace varimux::platform
