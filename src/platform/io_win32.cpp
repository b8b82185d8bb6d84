#include <cstdlib>

#include "platform/handle_win32.h"
#include "platform/io.h"
#include "platform/system_error.h"

namespace varimux::platform {

namespace {

// Read before main: starting a server swaps the process's standard handles for a
// moment, and Varimux must keep talking to its own client meanwhile.
Handle ownInput = fromWin32(::GetStdHandle(STD_INPUT_HANDLE));
Handle ownOutput = fromWin32(::GetStdHandle(STD_OUTPUT_HANDLE));
Handle ownError = fromWin32(::GetStdHandle(STD_ERROR_HANDLE));

Handle nullDeviceIfMissing(DWORD which, Handle current, DWORD access) {
    if (current != noHandle) return current;
    HANDLE device = ::CreateFileA("NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) return noHandle;
    ::SetStdHandle(which, device);
    return fromWin32(device);
}

}  // namespace

std::error_code openNullDeviceOnMissingStandardHandles() {
    const bool outputMissing = ownOutput == noHandle;
    ownInput = nullDeviceIfMissing(STD_INPUT_HANDLE, ownInput, GENERIC_READ);
    ownOutput = nullDeviceIfMissing(STD_OUTPUT_HANDLE, ownOutput, GENERIC_WRITE);
    ownError = nullDeviceIfMissing(STD_ERROR_HANDLE, ownError, GENERIC_WRITE);
    // What a write to the missing handle would have failed with.
    if (outputMissing) return {ERROR_INVALID_HANDLE, std::system_category()};
    return {};
}

Handle standardInput() {
    return ownInput;
}
Handle standardOutput() {
    return ownOutput;
}
Handle standardError() {
    return ownError;
}

// A Windows pipe's size is chosen only where it is made.
void enlargeStandardPipes() {}

bool createPipe(OwnedHandle& readEnd, OwnedHandle& writeEnd) {
    HANDLE ends[2];
    if (!::CreatePipe(&ends[0], &ends[1], nullptr, 0)) return false;
    readEnd.reset(fromWin32(ends[0]));
    writeEnd.reset(fromWin32(ends[1]));
    return true;
}

WriteOutcome writeAllTelling(Handle handle, std::string_view bytes) {
    WriteOutcome outcome;
    if (handle == noHandle) {
        outcome.failure = std::make_error_code(std::errc::bad_file_descriptor);
        return outcome;
    }
    while (outcome.written < bytes.size()) {
        const std::size_t left = bytes.size() - outcome.written;
        DWORD chunk = left > MAXDWORD ? MAXDWORD : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!::WriteFile(toWin32(handle), bytes.data() + outcome.written, chunk, &written,
                         nullptr)) {
            outcome.failure = lastError();
            break;
        }
        outcome.written += written;
    }
    return outcome;
}

void ignoreBrokenPipes() {
    // A write to a closed pipe fails with ERROR_NO_DATA; Windows sends no signal.
}

void ignoreFileSizeLimitSignal() {
    // Windows sets no file size limit on a process.
}

void exitProcessNow(int code) {
    std::_Exit(code);
}

}  // namespace varimux::platform
