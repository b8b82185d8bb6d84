#include "platform/files.h"
#include "platform/handle_win32.h"
#include "platform/system_error.h"

namespace varimux::platform {

namespace {

// Pipes and character devices (CON, NUL, COM1) can block or never end; only files on
// a disk are kept.
OpenedFile openRegular(const std::string& name, DWORD access, DWORD disposition, DWORD flags) {
    OpenedFile opened;
    opened.handle.reset(
        fromWin32(::CreateFileA(name.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL | flags, nullptr)));
    if (!opened.handle) {
        opened.error = lastError();
    } else if (::GetFileType(toWin32(opened.handle.get())) != FILE_TYPE_DISK) {
        opened.error = FileRefusal::notRegularFile;
        opened.handle.reset();
    }
    return opened;
}

bool sameFile(const OpenedFile& a, const OpenedFile& b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    return ::GetFileInformationByHandle(toWin32(a.handle.get()), &first) &&
           ::GetFileInformationByHandle(toWin32(b.handle.get()), &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace

OpenedFile openForAppendShared(const std::string& name) {
    // Sharing only reading is what refuses a second writer.
    OpenedFile opened = openRegular(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, 0);
    // Nobody else may write while the file is open, so the end found now stays the end.
    if (opened.handle) ::SetFilePointer(toWin32(opened.handle.get()), 0, nullptr, FILE_END);
    return opened;
}

OpenedFile openForReading(const std::string& name) {
    return openRegular(name, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
}

long readFile(Handle handle, char* buffer, std::size_t capacity) {
    DWORD wanted = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
    DWORD got = 0;
    if (::ReadFile(toWin32(handle), buffer, wanted, &got, nullptr)) return static_cast<long>(got);
    // A pipe whose writer has gone ends like a file does.
    DWORD reason = ::GetLastError();
    return reason == ERROR_BROKEN_PIPE || reason == ERROR_HANDLE_EOF ? 0 : -1;
}

namespace {

std::error_code copyChecked(const std::string& source, const std::string& destination) {
    {
        // Both held open only to compare them: a destination that is the source by
        // another name would be emptied by the copy.
        OpenedFile from = openForReading(source);
        if (from.error) return from.error;
        OpenedFile to;
        to.handle.reset(fromWin32(::CreateFileA(
            destination.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
        if (to.handle && sameFile(from, to)) return FileRefusal::sameFile;
    }
    if (!::CopyFileA(source.c_str(), destination.c_str(), FALSE)) return lastError();
    return {};
}

}  // namespace

// The system's copy is one call: its failure is told as it comes, with no part of it
// removed here.
CopyOutcome copyFile(const std::string& source, const std::string& destination) {
    CopyOutcome outcome;
    outcome.failure = copyChecked(source, destination);
    return outcome;
}

const char* const textLineEnd = "\r\n";

}  // namespace varimux::platform
