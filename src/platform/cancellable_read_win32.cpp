#include <windows.h>

#include "platform/cancellable_read.h"
#include "platform/handle_win32.h"

namespace varimux::platform {

namespace {

// How long cancel keeps trying to hit a read that is about to start or end.
constexpr int cancelAttempts = 200;
constexpr DWORD cancelPauseMs = 5;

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

ReadOutcome CancellableRead::read(Handle handle, char* buffer, std::size_t capacity) {
    registerReader();
    DWORD wanted = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
    for (;;) {
        reading = true;
        if (cancelRequested) {
            reading = false;
            return {ReadOutcome::cancelled};
        }
        DWORD got = 0;
        BOOL done = ::ReadFile(toWin32(handle), buffer, wanted, &got, nullptr);
        DWORD reason = done ? ERROR_SUCCESS : ::GetLastError();
        reading = false;
        // A redirected file at its end reads as nothing, successfully.
        if (done)
            return got > 0 ? ReadOutcome{ReadOutcome::data, got} : ReadOutcome{ReadOutcome::end};
        if (reason == ERROR_OPERATION_ABORTED) {
            if (cancelRequested) return {ReadOutcome::cancelled};
            continue;
        }
        if (reason == ERROR_BROKEN_PIPE || reason == ERROR_HANDLE_EOF) return {ReadOutcome::end};
        return {ReadOutcome::failed};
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

void CancellableRead::rearm() {
    cancelRequested = false;
}

}  // namespace varimux::platform
