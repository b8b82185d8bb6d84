#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The stress binary run with "--server stress <folder>" plays a server that counts and
// checks what it is sent and emits bursts on request; at the end of its input it leaves
// its report in <folder>/report.<pid>.
int runStressServer(int argc, char** argv);

// The command line that starts this binary as the stress server reporting into folder.
std::string stressServerCommand(const std::filesystem::path& folder);

// The process id that a "ready <pid>" line names; 0 for any other line.
long readyPid(const std::optional<std::string>& line);
