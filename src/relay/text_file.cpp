/*
 * Reads a file through a 64 KiB buffer: open resets the buffer and takes the handle, and readLine
 * consumes the buffer from next, calling refill whenever it is spent. A failed open leaves no
 * handle, so readLine ends at once.
 */
#include "relay/text_file.h"

#include "platform/files.h"
#include "rules/text_utils.h"

namespace varimux {

std::error_code TextFile::open(const std::string& name) {
    buffer.clear();
    next = 0;
    std::string trimmed = trim(name);
    platform::OpenedFile opened;
    // An empty trimmed name is reported as a missing file without asking the system.
    if (trimmed.empty()) {
        opened.error = std::make_error_code(std::errc::no_such_file_or_directory);
    } else {
        opened = platform::openForReading(trimmed);
    }
    handle = std::move(opened.handle);
    return opened.error;
}

bool TextFile::refill() {
    buffer.resize(65536);
    long got = platform::readFile(handle.get(), buffer.data(), buffer.size());
    // A read error ends the file like its end does.
    buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    next = 0;
    return got > 0;
}

TextFile::Read TextFile::readLine(std::string& line, std::size_t maxLength) {
    line.clear();
    if (!handle) return Read::ended;
    for (;;) {
        // Once the buffer is spent and no more can be read, a last line without LF still counts.
        if (next == buffer.size() && !refill()) return line.empty() ? Read::ended : Read::line;
        const std::size_t end = buffer.find('\n', next);
        const std::size_t available = (end == std::string::npos ? buffer.size() : end) - next;
        const std::size_t room = maxLength - line.size();
        // With maxLength 4, "abcdef\n" gives "abcd" as cut, then "ef" as a line, since next stays
        // mid-line.
        if (available > room) {
            line.append(buffer, next, room);
            next += room;
            return Read::cut;
        }
        line.append(buffer, next, available);
        next += available;
        if (end != std::string::npos) {
            ++next;
            return Read::line;
        }
    }
}

}  // namespace varimux
