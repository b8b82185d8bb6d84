#pragma once

#include <cstddef>
#include <string_view>
#include <system_error>

#include "platform/handle.h"

namespace varimux::platform {

// Puts the null device where a standard handle (input, output, error) is missing, so
// the next file opened cannot take its place and what is meant for the client or for
// the person is dropped instead of landing in that file. Called first thing in main.
void openNullDeviceOnMissingStandardHandles();

// Taken once: the handles Varimux itself was started with.
Handle standardInput();
Handle standardOutput();
Handle standardError();

// An anonymous pipe whose ends no child inherits.
bool createPipe(OwnedHandle& readEnd, OwnedHandle& writeEnd);

// Writes every byte, retrying after interruptions; false when the other end is gone
// or the write fails.
bool writeAll(Handle handle, std::string_view bytes);

// How far a write of many bytes got: what landed before it failed, and the system's
// reason (none when every byte was written). A file that fills up takes part of a write.
struct WriteOutcome {
    std::size_t written = 0;
    std::error_code failure;
};
WriteOutcome writeAllTelling(Handle handle, std::string_view bytes);

// A peer that closes its end must show up as a failed write, never end Varimux.
void ignoreBrokenPipes();

// Ends the process at once, without running destructors: the way out when a thread
// cannot be made to end by itself.
[[noreturn]] void exitProcessNow(int code);

}  // namespace varimux::platform
