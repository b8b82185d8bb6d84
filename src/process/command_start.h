#pragma once

#include <optional>
#include <string>
#include <system_error>

#include "platform/process.h"
#include "process/command_line.h"
#include "process/program_file.h"

namespace varimux {

// What the system is asked to start for a command, or why nothing can be.
struct CommandStart {
    platform::SpawnRequest request;
    std::error_code error;
};

// The request's program, its words as this system passes them and its folder (the
// workingFolder, or else the folder of programFile, the file that the search for a path
// with blanks found in the text); its priorities and standard error are the caller's.
CommandStart commandStart(const ServerCommand& command,
                          const std::optional<ProgramFile>& programFile,
                          const std::string& workingFolder);

// The command as the server gets it: its words quoted where this system's reading of a
// command line needs quotes, or the text that is split the way a user of paths with
// blanks expects.
std::string describeCommand(const ServerCommand& command);

// After a start failed for want of a file: the interpreter that the program's "#!" line
// names when it is missing, as a shell names it; empty otherwise.
std::string missingInterpreter(const ServerCommand& command);

// True when the command names a program that a start would find.
bool programCanBeFound(const ServerCommand& command);

}  // namespace varimux
