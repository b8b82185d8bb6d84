/*
 * Reads the log in 64 KiB pieces and cuts them into lines. Each line's first bytes build up in
 * kept and the rest are counted in left, so a line may span any number of reads.
 */
#include "driver/log_lines.h"

#include <algorithm>

#include "platform/files.h"

namespace varimux {

namespace {

constexpr std::size_t readPiece = 65536;

}  // namespace

std::error_code LogLines::open(const std::string& name) {
    platform::OpenedFile opened = platform::openForReading(name);
    handle = std::move(opened.handle);
    return opened.error;
}

bool LogLines::refill() {
    buffer.resize(readPiece);
    const long got = platform::readFile(handle.get(), buffer.data(), buffer.size());
    // A read error ends the file for now, as its end does.
    buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    at = 0;
    return got > 0;
}

bool LogLines::next(std::string& line, std::uint64_t& unshown, bool takeUnended) {
    for (;;) {
        if (at == buffer.size() && !refill()) {
            // Without takeUnended, a partial line stays in kept and left, and the next call goes
            // on with it once the log has grown.
            if (!takeUnended || (kept.empty() && left == 0)) return false;
            break;
        }
        const std::size_t lineFeed = buffer.find('\n', at);
        const std::size_t end = lineFeed == std::string::npos ? buffer.size() : lineFeed;
        if (end > at) {
            const std::size_t room = std::min(end - at, keptBytes - kept.size());
            kept.append(buffer, at, room);
            left += end - at - room;
            // This is checked for each piece, so a CR that ends one read and is followed by a line
            // feed at the start of the next read still counts.
            endsInCr = buffer[end - 1] == '\r';
        }
        at = end;
        if (lineFeed != std::string::npos) {
            ++at;
            break;
        }
    }
    // The CR being dropped is the line's last byte. It was counted in left when the line ran past
    // keptBytes, and otherwise it is the last byte kept.
    if (endsInCr && left > 0) {
        --left;
    } else if (endsInCr) {
        kept.pop_back();
    }
    line.swap(kept);
    kept.clear();
    unshown = left;
    left = 0;
    endsInCr = false;
    return true;
}

}  // namespace varimux
