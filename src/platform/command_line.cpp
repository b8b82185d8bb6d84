#include "platform/command_line.h"

namespace varimux::platform {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::string> splitArguments(std::string_view text) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (i == text.size()) return arguments;
        std::string argument;
        bool quoted = false;
        for (; i < text.size() && (quoted || !isBlank(text[i])); ++i) {
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
                argument += '"';
                ++i;
            } else if (text[i] == '"') {
                quoted = !quoted;
            } else {
                argument += text[i];
            }
        }
        arguments.push_back(std::move(argument));
    }
}

std::optional<ParsedCommandLine> parseCommandLine(
    const std::string& commandLine, const std::function<std::string(const std::string&)>& locate) {
    std::size_t start = 0;
    while (start < commandLine.size() && isBlank(commandLine[start]))
        ++start;
    std::string_view line = std::string_view(commandLine).substr(start);
    if (line.empty()) return std::nullopt;

    if (line.front() == '"') {
        std::vector<std::string> arguments = splitArguments(line);
        std::string program = locate(arguments.front());
        if (program.empty()) return std::nullopt;
        return ParsedCommandLine{std::move(program), std::move(arguments)};
    }
    // Longest first, so "my prog -x" finds "my prog" before "my".
    for (std::size_t end = line.size(); end > 0;) {
        std::string candidate(line.substr(0, end));
        std::string program = locate(candidate);
        if (!program.empty()) {
            std::vector<std::string> arguments{candidate};
            for (std::string& argument : splitArguments(line.substr(end))) {
                arguments.push_back(std::move(argument));
            }
            return ParsedCommandLine{std::move(program), std::move(arguments)};
        }
        end = line.find_last_of(" \t", end - 1);
        if (end == std::string_view::npos) break;
        while (end > 0 && isBlank(line[end - 1]))
            --end;
    }
    return std::nullopt;
}

}  // namespace varimux::platform
