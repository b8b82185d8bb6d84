#pragma once

#include <cstddef>
#include <string_view>
#include <system_error>

#include "platform/handle.h"

namespace varimux::platform {

// Puts the null device where a standard handle (input, output, error) is missing, so
// the next file opened cannot take its place and what is meant for the client or for
// the person is dropped instead of landing in that file. Called first thing in main.
// Returns the system's reason when standard output was the one missing: what the client
// should get then goes nowhere, which is the program's to tell.
std::error_code openNullDeviceOnMissingStandardHandles();

// Taken once: the handles Varimux itself was started with.
Handle standardInput();
Handle standardOutput();
Handle standardError();

// What each pipe of the relay is asked to hold (the server's input and output, and
// Varimux's own input and output where they are pipes): a side that writes fast runs
// ahead by this much, and each wake-up of the other side takes many blocks instead of one.
inline constexpr std::size_t relayPipeBytes = 1 << 20;

// Asks Varimux's own input and output, where they are pipes, to hold relayPipeBytes.
// Past the system's limit for one pipe, or the user's for all, a pipe keeps its size:
// slower, never wrong. Nothing else about them changes, as others may share them.
void enlargeStandardPipes();

// An anonymous pipe whose ends no child inherits.
bool createPipe(OwnedHandle& readEnd, OwnedHandle& writeEnd);

// How far a write of many bytes got: what landed before it failed, and the system's
// reason (none when every byte was written). A file that fills up takes part of a write.
struct WriteOutcome {
    std::size_t written = 0;
    std::error_code failure;
};
// Writes every byte, retrying after interruptions.
WriteOutcome writeAllTelling(Handle handle, std::string_view bytes);

// The same; false when the other end is gone or the write fails.
inline bool writeAll(Handle handle, std::string_view bytes) {
    return !writeAllTelling(handle, bytes).failure;
}

// A peer that closes its end must show up as a failed write, never end Varimux.
void ignoreBrokenPipes();
// So must a file that reaches the size limit the process was given, as a full disk does:
// its write fails, and the relay goes on. A server started later gets the default again.
void ignoreFileSizeLimitSignal();

// Ends the process at once, without running destructors: the way out when a thread
// cannot be made to end by itself.
[[noreturn]] void exitProcessNow(int code);

}  // namespace varimux::platform
