#pragma once

#include <string>

#include "platform/handle.h"

namespace varimux::platform {

// Opens or creates a file for appending that others may read but nobody else may
// write while it is open; noHandle when that fails.
Handle openForAppendShared(const std::string& name);

// Opens an existing file for reading; noHandle when that fails.
Handle openForReading(const std::string& name);

// Reads up to capacity bytes; 0 at the end of the file, -1 on failure.
long readFile(Handle handle, char* buffer, std::size_t capacity);

// Copies source over destination, replacing a destination that exists.
bool copyFile(const std::string& source, const std::string& destination);

// The system's message for the last failure on this thread; empty when it has none.
std::string systemErrorText();

}  // namespace varimux::platform
