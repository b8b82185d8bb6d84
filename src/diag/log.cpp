#include "diag/log.h"

#include <cstdio>

#include "platform/files.h"
#include "platform/io.h"
#include "rules/text_utils.h"

namespace varimux {

std::string formatLogEntry(char mark, std::string_view text, std::uint32_t elapsedMs) {
    char stamp[32];
    int length = std::snprintf(stamp, sizeof stamp, "%u.%03u: %c ", elapsedMs / 1000,
                               elapsedMs % 1000, mark);
    std::string entry(stamp, static_cast<std::size_t>(length));
    entry.reserve(entry.size() + text.size() + 2);
    // Every LF ends a line of the file with CR LF; a CR already in front of it stays
    // the only one, and a CR elsewhere is kept as it is.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) entry += '\r';
        entry += text[i];
    }
    if (text.empty() || text.back() != '\n') entry += "\r\n";
    return entry;
}

Log::Log(TickSource ticks) : clock(ticks) {
    clock.reset();
}

bool Log::open(const std::string& name) {
    std::string trimmed = trim(name);
    if (trimmed.empty()) {
        failure = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    platform::OpenedFile opened = platform::openForAppendShared(trimmed);
    file = std::move(opened.handle);
    failure = opened.error;
    return isOpen();
}

void Log::startClock() {
    clock.start();
}

void Log::writeLogEntry(char mark, std::string_view text) {
    if (!isOpen()) return;
    std::lock_guard<std::mutex> hold(logLock);
    platform::writeAll(file.get(), formatLogEntry(mark, text, clock.elapsed()));
}

}  // namespace varimux
