/*
 * POSIX side of the platform I/O layer: the standard descriptors 0, 1 and 2 serve as the standard
 * handles, and a startup step fills any closed one with /dev/null, so that a later open cannot
 * take its number. Writes loop until every byte is out or an error other than EINTR stops them.
 * SIGPIPE and SIGXFSZ are set to be ignored, so a failing write comes back as an error instead of
 * ending the process. Pipe enlarging runs only where F_SETPIPE_SZ exists, and only on FIFOs.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/io.h"
#include "platform/system_error.h"

namespace varimux::platform {

std::error_code openNullDeviceOnMissingStandardHandles() {
    std::error_code outputMissing;
    for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        // F_GETFD fails with EBADF only for a closed descriptor; an open one, or any other
        // failure, is left alone.
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // Keeps the error from the check just made, so the caller can report what a write to
        // standard output would have met; it stays empty while stdout is open.
        if (descriptor == STDOUT_FILENO) outputMissing = lastError();
        // The lower descriptors are open by now, so this one is the lowest free one.
        int opened = ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        // By the lowest-free rule, opened usually equals descriptor already; dup2 covers any other
        // result, and a failed open leaves the slot closed.
        if (opened >= 0 && opened != descriptor) {
            ::dup2(opened, descriptor);
            ::close(opened);
        }
    }
    return outputMissing;
}

Handle standardInput() {
    return STDIN_FILENO;
}
Handle standardOutput() {
    return STDOUT_FILENO;
}
Handle standardError() {
    return STDERR_FILENO;
}

void enlargeStandardPipes() {
#ifdef F_SETPIPE_SZ
    for (int descriptor : {STDIN_FILENO, STDOUT_FILENO}) {
        struct stat info;
        // Only a FIFO has a pipe size; a refused resize is ignored and the pipe keeps its size.
        if (::fstat(descriptor, &info) == 0 && S_ISFIFO(info.st_mode))
            ::fcntl(descriptor, F_SETPIPE_SZ, int{relayPipeBytes});
    }
#endif
}

bool createPipe(OwnedHandle& readEnd, OwnedHandle& writeEnd) {
    int ends[2];
    // O_CLOEXEC keeps both ends from leaking into a program exec'd later.
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    readEnd.reset(ends[0]);
    writeEnd.reset(ends[1]);
    return true;
}

WriteOutcome writeAllTelling(Handle handle, std::string_view bytes) {
    WriteOutcome outcome;
    if (handle == noHandle) {
        outcome.failure = std::make_error_code(std::errc::bad_file_descriptor);
        return outcome;
    }
    while (outcome.written < bytes.size()) {
        ssize_t written = ::write(static_cast<int>(handle), bytes.data() + outcome.written,
                                  bytes.size() - outcome.written);
        if (written < 0) {
            // An interrupted write is retried. A short write continues from outcome.written, and
            // on failure written tells how much got out first.
            if (errno == EINTR) continue;
            outcome.failure = lastError();
            break;
        }
        outcome.written += static_cast<std::size_t>(written);
    }
    return outcome;
}

void ignoreBrokenPipes() {
    ::signal(SIGPIPE, SIG_IGN);
}

void ignoreFileSizeLimitSignal() {
    ::signal(SIGXFSZ, SIG_IGN);
}

void exitProcessNow(int code) {
    // _Exit runs no atexit handlers and no static destructors.
    std::_Exit(code);
}

}  // namespace varimux::platform
