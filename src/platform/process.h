#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/child_process.h"
#include "platform/handle.h"

namespace varimux::platform {

struct SpawnedChild {
    ChildProcess process;
    OwnedHandle stdoutRead;  // the child's stdout and stderr
    OwnedHandle stdinWrite;  // the child's stdin
};

struct SpawnRequest {
    std::string commandLine;
    std::string workingDirectory;  // empty: Varimux's own
    std::uint32_t priorityClass;
    int threadPriority;
};

// Starts the child in a process group of its own, without a console, with pipes on its
// standard handles and nothing else of Varimux's inherited; empty when it cannot start.
std::optional<SpawnedChild> spawnChild(const SpawnRequest& request);

// Ending a program's file name, as the system's program search adds it.
extern const char* const executableSuffix;
// name made absolute against the current directory; empty on failure.
std::string fullPathName(const std::string& name);
// True for a file that could be a program; a folder is none.
bool programFileExists(const std::string& name);
bool isPathSeparator(char c);

}  // namespace varimux::platform
