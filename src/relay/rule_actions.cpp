#include "relay/rule_actions.h"

#include "diag/log.h"
#include "platform/files.h"
#include "platform/system_error.h"
#include "relay/text_file.h"
#include "rules/text_utils.h"

namespace varimux {

FileLines readFileAction(const std::string& name, std::size_t maxSize) {
    FileLines lines;
    if (name.empty()) return lines;
    lines.events.push_back("Open file: " + name);
    TextFile file;
    if (std::error_code failed = file.open(name)) {
        lines.events.push_back("Error opening file: " + platform::systemErrorText(failed));
        return lines;
    }
    std::string& result = lines.text;
    std::string line;
    for (;;) {
        const TextFile::Read read = file.readLine(line, maxSize - result.size());
        if (read == TextFile::Read::ended) break;
        std::erase(line, '\r');
        std::string kept = trim(line);
        const bool cut = read == TextFile::Read::cut;
        if (!cut && (kept.empty() || kept.front() == ';')) continue;
        // The LF after the line must fit as well.
        if (cut || result.size() + kept.size() + 1 > maxSize) {
            lines.events.push_back("File reading stopped: the file is longer than " +
                                   std::to_string(maxSize) + " bytes");
            break;
        }
        result.append(kept).push_back('\n');
    }
    return lines;
}

bool copyFileAction(std::string_view names, Log& log) {
    if (std::error_code failed = platform::copyFile(getToken(names, 2), getToken(names, 1))) {
        log.writeLogEntry(eventMark, "Error copying file: " + platform::systemErrorText(failed));
        return false;
    }
    return true;
}

std::string actionEntry(ActionKind kind, std::string_view rest) {
    switch (kind) {
        case ActionKind::readFile:
            return "Rule action: send the file " + trim(rest);
        case ActionKind::stopServer:
            return "Rule action: stop the server";
        case ActionKind::startServer:
            return "Rule action: start the server";
        case ActionKind::copyFile:
            return "Rule action: copy " + getToken(rest, 2) + " to " + getToken(rest, 1);
        case ActionKind::none:
            break;
    }
    return {};
}

}  // namespace varimux
