#include "diag/log.h"

#include "platform/files.h"
#include "rules/text_utils.h"

namespace varimux {

namespace {

// "s.mmm: m " by hand: the log stamps every line, and snprintf would cost more than the
// rest of the entry.
void appendStamp(std::string& out, char mark, std::uint32_t elapsedMs) {
    char digits[16];
    char* end = digits + sizeof digits;
    char* first = end;
    std::uint32_t ms = elapsedMs % 1000;
    for (int i = 0; i < 3; ++i, ms /= 10)
        *--first = static_cast<char>('0' + ms % 10);
    *--first = '.';
    std::uint32_t seconds = elapsedMs / 1000;
    do {
        *--first = static_cast<char>('0' + seconds % 10);
        seconds /= 10;
    } while (seconds != 0);
    out.append(first, end);
    out += ": ";
    out += mark;
    out += ' ';
}

}  // namespace

void appendLogEntry(std::string& out, char mark, std::string_view text, std::uint32_t elapsedMs) {
    appendStamp(out, mark, elapsedMs);
    // Every LF ends a line of the file with the system's own line end, as a text file
    // would: where that is CR LF, a CR already in front of the LF stays the only one. A
    // CR elsewhere is kept as it is.
    const bool withCr = std::string_view(platform::textLineEnd) == "\r\n";
    for (std::size_t i = 0; i < text.size();) {
        std::size_t lf = text.find('\n', i);
        if (lf == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, lf - i));
        if (withCr && (lf == 0 || text[lf - 1] != '\r')) out += '\r';
        out += '\n';
        i = lf + 1;
    }
    if (text.empty() || text.back() != '\n') out += platform::textLineEnd;
}

std::string formatLogEntry(char mark, std::string_view text, std::uint32_t elapsedMs) {
    std::string entry;
    appendLogEntry(entry, mark, text, elapsedMs);
    return entry;
}

Log::Log(TickSource ticks) : clock(ticks) {
    clock.reset();
}

std::error_code Log::open(const std::string& name) {
    std::string trimmed = trim(name);
    if (trimmed.empty()) {
        return std::make_error_code(std::errc::no_such_file_or_directory);
    }
    writer.reset();
    platform::OpenedFile opened = platform::openForAppendShared(trimmed);
    if (opened.handle) writer.emplace(std::move(opened.handle), logQueueBound);
    return opened.error;
}

void Log::startClock() {
    clock.start();
}

void Log::writeLogEntry(char mark, std::string_view text) {
    if (!isOpen()) return;
    // Events are few: each goes to the file at once, after whatever was queued before it.
    writer->hand(formatLogEntry(mark, text, clock.elapsed()));
    writer->flush();
}

void Log::addLogEntry(std::string& batch, char mark, std::string_view text) const {
    if (isOpen()) appendLogEntry(batch, mark, text, clock.elapsed());
}

void Log::writeBatch(std::string& batch) {
    if (batch.empty()) return;
    if (isOpen()) writer->hand(batch);
    batch.clear();
}

void Log::flush() {
    if (isOpen()) writer->flush();
}

}  // namespace varimux
