/*
 * Hands a file back one line at a time, reading it in 64 KiB chunks into a buffer that readLine
 * walks with the next index and refills when it runs out.
 */
#include "diag/text_file.h"

#include "platform/files.h"
#include "rules/text_utils.h"

namespace varimux {

bool TextFile::open(const std::string& name) {
    std::string trimmed = trim(name);
    // A name that is blank after trimming opens nothing, so open returns false and every readLine
    // returns false.
    handle.reset(trimmed.empty() ? platform::noHandle : platform::openForReading(trimmed));
    buffer.clear();
    next = 0;
    return static_cast<bool>(handle);
}

bool TextFile::refill() {
    buffer.resize(65536);
    long got = platform::readFile(handle.get(), buffer.data(), buffer.size());
    // A read error ends the file like its end does.
    buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    next = 0;
    return got > 0;
}

bool TextFile::readLine(std::string& line) {
    line.clear();
    if (!handle) return false;
    for (;;) {
        // At the end of the file a partial line counts only if it holds something, so a file
        // ending in LF gives no extra empty line.
        if (next == buffer.size() && !refill()) return !line.empty();
        char c = buffer[next++];
        if (c == '\n') return true;
        if (c != '\r') line += c;
    }
}

}  // namespace varimux
