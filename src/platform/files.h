#pragma once

#include <string>
#include <system_error>

#include "platform/handle.h"

namespace varimux::platform {

// Why Varimux itself refuses a file the system would open.
enum class FileRefusal {
    notRegularFile = 1,  // a folder, FIFO or device: it can block, or never end
    sameFile,            // a copy onto its own source would empty it
    heldByAnotherWriter,
};
std::error_code make_error_code(FileRefusal refusal);

// An open file, or the reason it could not be opened, taken at the failing call.
struct OpenedFile {
    OwnedHandle handle;
    std::error_code error;
};

// Opens or creates a regular file for appending that others may read but nobody else
// may write while it is open. Never waits for a reader of a FIFO.
OpenedFile openForAppendShared(const std::string& name);

// Opens an existing regular file for reading. Never waits for a writer of a FIFO.
OpenedFile openForReading(const std::string& name);

// Reads up to capacity bytes; 0 at the end of the file, -1 on failure.
long readFile(Handle handle, char* buffer, std::size_t capacity);

// What a copy came to: the system's reason when it failed. A failure that came once the
// destination was being written (a full disk, a file size limit) leaves no half copy: the
// part written is removed, unless the system refused that too (removalFailure).
struct CopyOutcome {
    std::error_code failure;
    bool partRemoved = false;
    std::error_code removalFailure;
};

// Copies the regular file source over destination, replacing a destination that exists
// unless it is the source itself by any name. A new copy gets the source's permissions
// without set-user-ID, set-group-ID and sticky bits, less the umask; an existing
// destination keeps its own.
CopyOutcome copyFile(const std::string& source, const std::string& destination);

// The line end of a text file on this system: what a text file opened by a program ends
// its lines with.
extern const char* const textLineEnd;

}  // namespace varimux::platform

template <>
struct std::is_error_code_enum<varimux::platform::FileRefusal> : std::true_type {};
