#include "process/program_file.h"

#include "platform/process.h"
#include "rules/text_utils.h"

namespace varimux {

namespace {

// Blanks in the sense of cutting a command line back: every byte up to the space, and
// every byte from 128 up (signed, they are negative).
bool isCutBlank(char c) {
    return static_cast<signed char>(c) <= 32;
}

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           equalsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

std::optional<ProgramFile> findProgramFile(const std::string& commandLine) {
    // A path in quotes names its program wholly; the folder is chosen as for one without.
    if (!commandLine.empty() && commandLine.front() == '"') {
        const std::size_t close = commandLine.find('"', 1);
        if (close == std::string::npos) return std::nullopt;
        std::optional<ProgramFile> found = findProgramFile(commandLine.substr(1, close - 1));
        if (!found || found->rest != "") return std::nullopt;
        found->rest = commandLine.substr(close + 1);
        return found;
    }
    // No length limit of our own: a name too long for the system is simply not found.
    const std::string full = platform::fullPathName(commandLine);
    std::string work = full;
    if (work.empty()) return std::nullopt;
    const std::string suffix = platform::executableSuffix;
    for (;;) {
        std::string candidate = work;
        if (!endsWithIgnoringCase(candidate, suffix)) candidate += suffix;
        if (platform::programFileExists(candidate)) {
            std::string found = platform::fullPathName(candidate);
            std::size_t separator = found.size();
            while (separator > 0 && !platform::isPathSeparator(found[separator - 1]))
                --separator;
            if (separator == 0) return std::nullopt;
            std::size_t cut = full.size() - work.size();
            std::optional<std::string> rest;
            if (cut <= commandLine.size() &&
                commandLine.compare(commandLine.size() - cut, cut, full, work.size()) == 0) {
                rest = commandLine.substr(commandLine.size() - cut);
            }
            return ProgramFile{found, found.substr(0, separator), rest};
        }
        std::size_t blank = work.size();
        while (blank > 0 && !isCutBlank(work[blank - 1]))
            --blank;
        if (blank == 0) return std::nullopt;
        work.resize(blank - 1);
    }
}

}  // namespace varimux
