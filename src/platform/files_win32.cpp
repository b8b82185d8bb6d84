#include "platform/files.h"
#include "platform/handle_win32.h"

namespace varimux::platform {

Handle openForAppendShared(const std::string& name) {
    // Sharing only reading is what refuses a second writer.
    HANDLE file = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return noHandle;
    // Nobody else may write while the file is open, so the end found now stays the end.
    ::SetFilePointer(file, 0, nullptr, FILE_END);
    return fromWin32(file);
}

Handle openForReading(const std::string& name) {
    return fromWin32(::CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                                   nullptr));
}

long readFile(Handle handle, char* buffer, std::size_t capacity) {
    DWORD wanted = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
    DWORD got = 0;
    if (::ReadFile(toWin32(handle), buffer, wanted, &got, nullptr)) return static_cast<long>(got);
    // A pipe whose writer has gone ends like a file does.
    DWORD reason = ::GetLastError();
    return reason == ERROR_BROKEN_PIPE || reason == ERROR_HANDLE_EOF ? 0 : -1;
}

bool copyFile(const std::string& source, const std::string& destination) {
    return ::CopyFileA(source.c_str(), destination.c_str(), FALSE) != 0;
}

std::string systemErrorText() {
    char text[256];
    // Without arguments to fill them, a message's inserts are left as they stand.
    DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                    nullptr, ::GetLastError(), 0, text, sizeof text, nullptr);
    return std::string(text, length);
}

}  // namespace varimux::platform
