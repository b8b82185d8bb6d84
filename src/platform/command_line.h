#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varimux::platform {

struct ParsedCommandLine {
    std::string program;                 // the file to run, as located
    std::vector<std::string> arguments;  // argument 0 is the program as written
};

// Splits an unquoted command line the way a user of paths with blanks expects: the
// longest leading part that names a program is the program (locate gives its file or an
// empty text), the rest are arguments split at blanks outside double quotes. A command
// line that starts with a quote names its program in the quotes.
std::optional<ParsedCommandLine> parseCommandLine(
    const std::string& commandLine, const std::function<std::string(const std::string&)>& locate);

// Arguments split at blanks outside double quotes; \" stands for a quote itself.
std::vector<std::string> splitArguments(std::string_view text);

}  // namespace varimux::platform
