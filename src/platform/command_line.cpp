/*
 * Quotes word lists for a Windows command line or a POSIX shell, splits a line into arguments by
 * the Windows rules, and finds which leading part of a command names a program. A ServerCommand
 * holds either one text or words joined by single spaces, and parseServerCommand uses the words
 * when there are any, else parses the text as a line. Every parser asks the caller's locator about
 * each candidate, an empty answer meaning no program, and tries the longest candidate first.
 */
#include "platform/command_line.h"

#include <algorithm>

namespace varimux::platform {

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
    // An empty word is quoted too, or it would vanish from the line.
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
        // A backslash run before a quote becomes 2n+1 backslashes, so the reader gets n and a
        // plain quote: a\"b is written a\\\"b; runs before other bytes stay as they are.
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
        // One space between words, so the text's prefixes line up with word counts in
        // parseServerCommand.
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
            // Only \" is an escape; a quote toggles whether blanks end the argument, so "x y" z
            // gives x y and z, and "" gives one empty argument.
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

    // A line opening with a quote names its program in the first split argument, so the quotes
    // decide where it ends.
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
            // The program's part stays as typed; only what follows is split.
            std::vector<std::string> arguments{candidate};
            for (std::string& argument : splitArguments(line.substr(end))) {
                arguments.push_back(std::move(argument));
            }
            return ParsedCommandLine{std::move(program), std::move(arguments)};
        }
        // Each miss cuts back to before the last run of blanks: "my prog -x" is tried whole, then
        // as "my prog", then "my", then gives up.
        end = line.find_last_of(" \t", end - 1);
        if (end == std::string_view::npos) break;
        while (end > 0 && isBlank(line[end - 1]))
            --end;
    }
    return std::nullopt;
}

std::optional<ParsedCommandLine> parseServerCommand(const ServerCommand& command,
                                                    const ProgramLocator& locate) {
    const std::vector<std::string>& words = command.words();
    // A command given as text has no words.
    if (words.empty()) return parseCommandLine(command.text(), locate);
    // Longest first, so the words of a path with blanks find it before a shorter program
    // of the same beginning; the words after the program stay as they are.
    std::size_t end = command.text().size();
    for (std::size_t count = words.size(); count > 0; --count) {
        std::string candidate = command.text().substr(0, end);
        std::string program = locate(candidate);
        if (!program.empty()) {
            std::vector<std::string> arguments{std::move(candidate)};
            arguments.insert(arguments.end(), words.begin() + static_cast<std::ptrdiff_t>(count),
                             words.end());
            return ParsedCommandLine{std::move(program), std::move(arguments)};
        }
        // Takes the last word and its joining space off the text: for my, prog, -x the 10 bytes
        // become 7 ("my prog"), then 2 ("my").
        end -= words[count - 1].size() + (count > 1 ? 1 : 0);
    }
    // One word may hold the program's path with blanks and some arguments.
    std::optional<ParsedCommandLine> parsed = parseCommandLine(words.front(), locate);
    // Words after the first are kept whole after what that word split into: "my prog -v" then y
    // gives my prog, -v and y.
    if (parsed) parsed->arguments.insert(parsed->arguments.end(), words.begin() + 1, words.end());
    return parsed;
}

}  // namespace varimux::platform
