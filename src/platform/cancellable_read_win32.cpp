#include <windows.h>

#include "platform/cancellable_read.h"
#include "platform/handle_win32.h"
#include "platform/read_decision.h"

namespace varimux::platform {

namespace {

// How long cancel keeps trying to hit a read that is about to start or end.
constexpr int cancelAttempts = 200;
constexpr DWORD cancelPauseMs = 5;
// An anonymous pipe cannot be waited on with a time limit; it is looked at this often.
constexpr DWORD inputLookPauseMs = 5;

}  // namespace

CancellableRead::CancellableRead() = default;

CancellableRead::~CancellableRead() {
    if (readerThread != nullptr) ::CloseHandle(readerThread);
}

void CancellableRead::registerReader() {
    std::lock_guard<std::mutex> hold(readerLock);
    if (readerThread != nullptr && readerThreadId == ::GetCurrentThreadId()) return;
    if (readerThread != nullptr) ::CloseHandle(readerThread);
    readerThread = nullptr;
    // GetCurrentThread gives a pseudo handle that means "the caller" to whoever uses it;
    // cancel runs on another thread and needs a real one.
    HANDLE self = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &self,
                          0, FALSE, DUPLICATE_SAME_ACCESS)) {
        readerThread = self;
        readerThreadId = ::GetCurrentThreadId();
    }
}

ReadOutcome CancellableRead::read(Handle handle, char* buffer, std::size_t capacity,
                                  std::optional<std::chrono::milliseconds> waitAtMost) {
    if (waitAtMost && !waitForInput(handle, *waitAtMost)) return {ReadOutcome::quiet};
    registerReader();
    DWORD wanted = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
    for (;;) {
        reading = true;
        if (cancelRequested) {
            reading = false;
            return {ReadOutcome::cancelled};
        }
        DWORD got = 0;
        // A success keeps the last error as it was: cleared, it tells an interrupted
        // console read from the end of the input.
        ::SetLastError(ERROR_SUCCESS);
        BOOL done = ::ReadFile(toWin32(handle), buffer, wanted, &got, nullptr);
        DWORD reason = ::GetLastError();
        reading = false;
        ReadCall call{done != FALSE, got, reason == ERROR_OPERATION_ABORTED,
                      !done && (reason == ERROR_BROKEN_PIPE || reason == ERROR_HANDLE_EOF)};
        switch (decideReadStep(call, cancelRequested)) {
            case ReadStep::deliver:
                return {ReadOutcome::data, got};
            case ReadStep::end:
                return {ReadOutcome::end};
            case ReadStep::cancelled:
                return {ReadOutcome::cancelled};
            case ReadStep::failed:
                return {ReadOutcome::failed};
            case ReadStep::retry:
                break;
        }
    }
}

bool CancellableRead::waitForInput(Handle handle, std::chrono::milliseconds pause) {
    const ULONGLONG until = ::GetTickCount64() + static_cast<ULONGLONG>(pause.count());
    for (;;) {
        DWORD available = 0;
        // What is no pipe, or a pipe whose writer has gone, is left to the read to tell.
        if (cancelRequested ||
            !::PeekNamedPipe(toWin32(handle), nullptr, 0, nullptr, &available, nullptr) ||
            available > 0)
            return true;
        if (::GetTickCount64() >= until) return false;
        ::Sleep(inputLookPauseMs);
    }
}

void CancellableRead::cancel() {
    cancelRequested = true;
    std::lock_guard<std::mutex> hold(readerLock);
    if (readerThread == nullptr) return;
    // Between its check of the flag and the start of ReadFile the reader has no read to
    // cancel yet, so a miss is tried again while the reader is still inside that window.
    for (int attempt = 0; attempt < cancelAttempts && reading; ++attempt) {
        if (::CancelSynchronousIo(readerThread)) return;
        ::Sleep(cancelPauseMs);
    }
}

std::error_code CancellableRead::rearm() {
    cancelRequested = false;
    return {};
}

}  // namespace varimux::platform
