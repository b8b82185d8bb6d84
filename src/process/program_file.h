#pragma once

#include <optional>
#include <string>

namespace varimux {

struct ProgramFile {
    std::string path;       // made full against the current directory
    std::string directory;  // with its trailing separator
    // What follows the part of the command line that named the program, as written;
    // none when making the path full changed that part.
    std::optional<std::string> rest;
    bool operator==(const ProgramFile&) const = default;
};

// The program file that a command line names, even when the program's path holds blanks:
// the path in the double quotes it starts with, or else the longest leading part that
// names a file, cut back at blanks; none when no part does.
std::optional<ProgramFile> findProgramFile(const std::string& commandLine);

}  // namespace varimux
