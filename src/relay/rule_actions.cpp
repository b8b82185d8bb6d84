#include "relay/rule_actions.h"

#include "diag/log.h"
#include "diag/text_file.h"
#include "platform/files.h"
#include "rules/text_utils.h"

namespace varimux {

std::string readFileAction(const std::string& name, std::size_t maxSize, Log& log) {
    std::string result;
    if (name.empty()) return result;
    log.writeLogEntry(eventMark, "Open file: " + name);
    TextFile file;
    if (!file.open(name)) {
        log.writeLogEntry(eventMark,
                          "Error opening file: " + platform::systemErrorText(file.openFailure()));
        return result;
    }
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
            log.writeLogEntry(eventMark, "File reading stopped: the file is longer than " +
                                             std::to_string(maxSize) + " bytes");
            break;
        }
        result.append(kept).push_back('\n');
    }
    return result;
}

void copyFileAction(std::string_view text, Log& log) {
    if (std::error_code failed = platform::copyFile(getToken(text, 3), getToken(text, 2))) {
        log.writeLogEntry(eventMark, "Error copying file: " + platform::systemErrorText(failed));
    }
}

}  // namespace varimux
