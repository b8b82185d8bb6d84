#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varimux {

// What the server is started from: the words of Varimux's own arguments, or a text (the
// translation file's CommandLine). Words reach the server unchanged, except that the
// words of an unquoted program path with blanks make one word again.
class ServerCommand {
  public:
    ServerCommand() = default;
    static ServerCommand fromText(std::string text);
    static ServerCommand fromWords(std::vector<std::string> words);

    // The text, or the words joined by one blank each.
    const std::string& text() const { return joined; }
    // Empty for a command given as a text.
    const std::vector<std::string>& words() const { return given; }

  private:
    std::string joined;
    std::vector<std::string> given;
};

struct ParsedCommandLine {
    std::string program;                 // the file to run, as located
    std::vector<std::string> arguments;  // argument 0 is the program as written
};

using ProgramLocator = std::function<std::string(const std::string&)>;

// Splits an unquoted command line the way a user of paths with blanks expects: the
// longest leading part that names a program is the program (locate gives its file or an
// empty text), the rest are arguments split at blanks outside double quotes. A command
// line that starts with a quote names its program in the quotes.
std::optional<ParsedCommandLine> parseCommandLine(const std::string& commandLine,
                                                  const ProgramLocator& locate);

// For words, the longest run of leading words that names a program (joined by blanks) is
// the program and the other words stay as they are; when none does, the first word is
// split as a text. A text is split by parseCommandLine.
std::optional<ParsedCommandLine> parseServerCommand(const ServerCommand& command,
                                                    const ProgramLocator& locate);

// Arguments split at blanks outside double quotes; \" stands for a quote itself.
std::vector<std::string> splitArguments(std::string_view text);

// One command line whose words CommandLineToArgvW and the C runtime read back unchanged.
std::string quoteForWindows(const std::vector<std::string>& words);

// The words as a POSIX shell would read them back, quoted only where needed.
std::string quoteForShell(const std::vector<std::string>& words);

}  // namespace varimux
