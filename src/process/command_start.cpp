#include "process/command_start.h"

namespace varimux {

namespace {

// When no candidate can be run, the system's reason for the one that is there, as a shell
// tells it. Nothing there: no such file.
std::error_code whyNoProgram(const ServerCommand& command) {
    std::error_code reason = std::make_error_code(std::errc::no_such_file_or_directory);
    parseServerCommand(command, [&reason](const std::string& name) {
        std::error_code refused = platform::programRefusal(name);
        if (!refused) return std::string();
        reason = refused;
        return name;
    });
    return reason;
}

std::string quoteForSystem(const std::vector<std::string>& words) {
    return platform::programSplitsItsCommandLine ? quoteForWindows(words) : quoteForShell(words);
}

}  // namespace

CommandStart commandStart(const ServerCommand& command,
                          const std::optional<ProgramFile>& programFile,
                          const std::string& workingFolder) {
    CommandStart start;
    platform::SpawnRequest& request = start.request;
    request.workingDirectory = workingFolder;
    if (workingFolder.empty() && programFile) request.workingDirectory = programFile->directory;
    // A system that finds the program in a text is given the text as it is, except that
    // the file the search for blanks chose is named to it with its path as one word, so
    // that its arguments are not taken from the blanks of its path.
    if (platform::programSplitsItsCommandLine && command.words().empty()) {
        request.commandLine = command.text();
        if (programFile) {
            request.program = programFile->path;
            if (programFile->rest)
                request.commandLine = quoteForWindows({programFile->path}) + *programFile->rest;
        }
        return start;
    }
    std::optional<ParsedCommandLine> parsed = parseServerCommand(command, platform::locateProgram);
    if (!parsed) {
        start.error = whyNoProgram(command);
        return start;
    }
    // A program found from Varimux's own folder stays as found when the server starts
    // there too: as for a shell, a folder deeper than the system's path limit still starts
    // ./server. Only a server that changes folder needs the program's full path.
    request.program = request.workingDirectory.empty() ? parsed->program
                                                       : platform::fullPathName(parsed->program);
    if (platform::programSplitsItsCommandLine) {
        request.commandLine = quoteForWindows(parsed->arguments);
    } else {
        request.arguments = std::move(parsed->arguments);
    }
    return start;
}

std::string describeCommand(const ServerCommand& command) {
    if (command.words().empty()) return command.text();
    std::optional<ParsedCommandLine> parsed = parseServerCommand(command, platform::locateProgram);
    return parsed ? quoteForSystem(parsed->arguments) : command.text();
}

std::string missingInterpreter(const ServerCommand& command) {
    std::optional<ParsedCommandLine> parsed = parseServerCommand(command, platform::locateProgram);
    return parsed ? platform::missingInterpreter(parsed->program) : std::string();
}

bool programCanBeFound(const ServerCommand& command) {
    return parseServerCommand(command, platform::locateProgram).has_value();
}

}  // namespace varimux
