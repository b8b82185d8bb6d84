#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "platform/child_process.h"
#include "platform/command_line.h"
#include "platform/handle.h"
#include "platform/priority.h"

namespace varimux::platform {

// A started child, or the system's reason it could not start (the process then empty).
struct SpawnedChild {
    std::error_code error;
    ChildProcess process;
    OwnedHandle stdoutRead;  // the child's stdout, and its stderr unless that is Varimux's
    OwnedHandle stdinWrite;  // the child's stdin
    // The system's reason when it would not give the child its priorities; the child
    // runs all the same.
    std::error_code priorityRefused;
};

struct SpawnRequest {
    ServerCommand command;
    // The program file that the search for a path with blanks found in the text; empty:
    // none, and the system's own search decides. With what followed it in the text, the
    // Win32 backend starts exactly that file and gives it its path as one word; the
    // POSIX backend splits the text itself.
    std::string programFile;
    std::optional<std::string> textAfterProgram;
    std::string workingDirectory;  // empty: Varimux's own
    PriorityClass priorityClass;
    int threadPriority;
    // True: the child writes its diagnostics where Varimux writes its own, apart from the
    // lines it sends; false: into the pipe of its output, among them.
    bool ownStandardError = false;
};

// Starts the child in a process group of its own, without a console, with pipes on its
// standard handles (or Varimux's standard error on its own, when asked) and nothing else
// of Varimux's inherited.
SpawnedChild spawnChild(const SpawnRequest& request);

// The command as the child gets it: its words quoted where this system's reading of a
// command line needs quotes, or the text that is split the way a user of paths with
// blanks expects.
std::string describeCommand(const ServerCommand& command);

// After a start failed for want of a file: the interpreter that the program's "#!" line
// names when it is missing, as a shell names it; empty otherwise.
std::string missingInterpreter(const ServerCommand& command);

// True when the command names a program that a start would find.
bool programCanBeFound(const ServerCommand& command);

// No error for a folder a server can start in, or an empty name (Varimux's own);
// otherwise the system's reason, "not a directory" for a file.
std::error_code folderProblem(const std::string& name);

// Ending a program's file name, as the system's program search adds it.
extern const char* const executableSuffix;
// name made absolute against the current directory; empty on failure.
std::string fullPathName(const std::string& name);
// True for a file that could be a program; a folder is none.
bool programFileExists(const std::string& name);
bool isPathSeparator(char c);

}  // namespace varimux::platform
