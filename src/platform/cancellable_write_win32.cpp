#include <windows.h>

#include <algorithm>

#include "platform/cancellable_write.h"
#include "platform/handle_win32.h"

namespace varimux::platform {

namespace {

// How long cancel keeps trying to hit a write that is about to start.
constexpr int cancelAttempts = 20;
constexpr DWORD cancelPauseMs = 5;

// GetCurrentThread gives a pseudo handle that means "the caller" to whoever uses it;
// cancel runs on another thread and needs a real one, made once per thread.
class OwnThread {
  public:
    OwnThread() {
        ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                          &handle, 0, FALSE, DUPLICATE_SAME_ACCESS);
    }
    ~OwnThread() {
        if (handle != nullptr) ::CloseHandle(handle);
    }
    HANDLE handle = nullptr;
};

HANDLE ownThread() {
    thread_local OwnThread self;
    return self.handle;
}

}  // namespace

CancellableWrite::CancellableWrite(OwnedHandle pipeEnd) : handle(std::move(pipeEnd)) {}

CancellableWrite::~CancellableWrite() = default;

std::error_code CancellableWrite::open() {
    return {};
}

bool CancellableWrite::writeAll(std::string_view first, std::string_view second) const {
    HANDLE self = ownThread();
    {
        std::lock_guard<std::mutex> hold(writersLock);
        if (cancelled) return false;
        writers.push_back(self);
    }
    // A pipe gathers nothing: the pieces go out one after the other.
    bool complete = true;
    for (std::string_view bytes : {first, second}) {
        while (complete && !bytes.empty()) {
            DWORD chunk = bytes.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(bytes.size());
            DWORD got = 0;
            if (::WriteFile(toWin32(handle.get()), bytes.data(), chunk, &got, nullptr)) {
                bytes.remove_prefix(got);
                continue;
            }
            if (::GetLastError() == ERROR_OPERATION_ABORTED && !cancelled) continue;
            complete = false;
        }
    }
    std::lock_guard<std::mutex> hold(writersLock);
    writers.erase(std::find(writers.begin(), writers.end(), self));
    return complete;
}

void CancellableWrite::cancel() {
    cancelled = true;
    std::lock_guard<std::mutex> hold(writersLock);
    // A writer between its check of the flag and the start of WriteFile has no write
    // to cancel yet, so a miss is tried again for a moment.
    for (void* writer : writers) {
        for (int attempt = 0; attempt < cancelAttempts; ++attempt) {
            if (::CancelSynchronousIo(static_cast<HANDLE>(writer))) break;
            ::Sleep(cancelPauseMs);
        }
    }
}

}  // namespace varimux::platform
