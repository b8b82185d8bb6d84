#include "process/command_line.h"

#include <algorithm>

namespace varimux {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Bytes a shell reads as they are, outside quotes.
bool isShellPlain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

std::string quotedForWindows(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) return word;
    // Backslashes are plain bytes except in a run before a quote, where each pair
    // stands for one backslash; so those runs are doubled, the closing quote's too.
    std::string text = "\"";
    std::size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    text.append(2 * backslashes, '\\');
    return text + '"';
}

std::string quotedForShell(const std::string& word) {
    if (!word.empty() && std::all_of(word.begin(), word.end(), isShellPlain)) return word;
    std::string text = "'";
    for (char c : word)
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

struct ProgramPrefix {
    std::string program;  // as located
    std::size_t end;      // where its name ends in the text
    std::size_t words;    // how many of the ends lie within it: of words, how many name it
};

// Of the beginnings of text that end at ends (in ascending order), the longest that names
// a program: longest first, so "my prog -x" finds "my prog" before "my", and the words of
// a path with blanks find it before a shorter program of the same beginning.
std::optional<ProgramPrefix> longestProgramPrefix(std::string_view text,
                                                  const std::vector<std::size_t>& ends,
                                                  const ProgramLocator& locate) {
    for (std::size_t count = ends.size(); count > 0; --count) {
        std::string program = locate(std::string(text.substr(0, ends[count - 1])));
        if (!program.empty()) return ProgramPrefix{std::move(program), ends[count - 1], count};
    }
    return std::nullopt;
}

std::string quoteEach(const std::vector<std::string>& words,
                      std::string (*quoted)(const std::string&)) {
    std::string text;
    for (const std::string& word : words) {
        if (&word != &words.front()) text += ' ';
        text += quoted(word);
    }
    return text;
}

}  // namespace

ServerCommand ServerCommand::fromText(std::string text) {
    ServerCommand command;
    command.joined = std::move(text);
    return command;
}

ServerCommand ServerCommand::fromWords(std::vector<std::string> words) {
    ServerCommand command;
    for (const std::string& word : words) {
        if (&word != &words.front()) command.joined += ' ';
        command.joined += word;
    }
    command.given = std::move(words);
    return command;
}

std::string quoteForWindows(const std::vector<std::string>& words) {
    return quoteEach(words, quotedForWindows);
}

std::string quoteForShell(const std::vector<std::string>& words) {
    return quoteEach(words, quotedForShell);
}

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

std::optional<ParsedCommandLine> parseCommandLine(const std::string& commandLine,
                                                  const ProgramLocator& locate) {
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
    // The program's name may end where any word of the line ends, or with the line.
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (!isBlank(line[i]) && (i + 1 == line.size() || isBlank(line[i + 1])))
            ends.push_back(i + 1);
    }
    if (ends.back() != line.size()) ends.push_back(line.size());
    std::optional<ProgramPrefix> found = longestProgramPrefix(line, ends, locate);
    if (!found) return std::nullopt;
    std::vector<std::string> arguments{std::string(line.substr(0, found->end))};
    for (std::string& argument : splitArguments(line.substr(found->end)))
        arguments.push_back(std::move(argument));
    return ParsedCommandLine{std::move(found->program), std::move(arguments)};
}

std::optional<ParsedCommandLine> parseServerCommand(const ServerCommand& command,
                                                    const ProgramLocator& locate) {
    const std::vector<std::string>& words = command.words();
    if (words.empty()) return parseCommandLine(command.text(), locate);
    // The program's name may end with any word; the words after it stay as they are.
    std::vector<std::size_t> ends;
    for (const std::string& word : words)
        ends.push_back((ends.empty() ? 0 : ends.back() + 1) + word.size());
    if (std::optional<ProgramPrefix> found = longestProgramPrefix(command.text(), ends, locate)) {
        std::vector<std::string> arguments{command.text().substr(0, found->end)};
        arguments.insert(arguments.end(), words.begin() + static_cast<std::ptrdiff_t>(found->words),
                         words.end());
        return ParsedCommandLine{std::move(found->program), std::move(arguments)};
    }
    // One word may hold the program's path with blanks and some arguments.
    std::optional<ParsedCommandLine> parsed = parseCommandLine(words.front(), locate);
    if (parsed) parsed->arguments.insert(parsed->arguments.end(), words.begin() + 1, words.end());
    return parsed;
}

}  // namespace varimux
