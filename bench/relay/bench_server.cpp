// The server of the whole-process benchmarks.
//   lines N   "ready", then after a first input line N lines of 60 bytes, one write() each
//   blocks N [LENGTH]  "ready", then after a first input line the same N lines in 64 KiB
//             writes; with LENGTH, N lines of that many bytes, the same words repeated
//   keyed N   as blocks, but every 100th line of a block is the keyed line
//   echo      every input line written back at once, one write() each
//   count     the length of every input line, its line end not counted, as a line
//   longline N  "ready", then after a first input line one line of N bytes in 64 KiB
//             writes, then the line "done"
// Every mode ends by itself at the end of its input, and all but count on a "quit" line,
// so a relay in between never has to wait for it or stop it.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "carried_text.h"

namespace {

constexpr std::string_view line = bench::serverLine;
constexpr std::size_t blockSize = 65536;

void writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) std::exit(1);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Input lines, one at a time.
class Input {
  public:
    // False at the end of the input.
    bool next(std::string& text) {
        for (;;) {
            if (std::size_t end = pending.find('\n'); end != std::string::npos) {
                text.assign(pending, 0, end + 1);
                pending.erase(0, end + 1);
                return true;
            }
            char buffer[blockSize];
            ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            pending.append(buffer, static_cast<std::size_t>(got));
        }
    }

  private:
    std::string pending;
};

bool isQuit(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text == "quit";
}

void writeLines(unsigned long count) {
    for (unsigned long i = 0; i < count; ++i) {
        writeAll(line);
    }
}

// keyed: about 1% of the lines hold a key of the benchmark's rules.
void writeBlocks(unsigned long count, bool keyed) {
    std::string block;
    for (std::size_t i = 0; i < blockSize / line.size(); ++i) {
        block += keyed && i % 100 == 99 ? bench::keyedLine : line;
    }
    const unsigned long linesPerBlock = blockSize / line.size();
    for (unsigned long left = count; left > 0;) {
        unsigned long now = left < linesPerBlock ? left : linesPerBlock;
        writeAll(std::string_view(block).substr(0, now * line.size()));
        left -= now;
    }
}

// Lines of `length` bytes made of the server line's words, so no key of the benchmark's
// rules occurs in them either; a line longer than a write spans writes.
void writeLongerLines(unsigned long count, std::size_t length) {
    const std::string_view words = line.substr(0, line.size() - 1);
    std::string longer;
    while (longer.size() + 1 < length) {
        longer.append(longer.empty() ? "" : " ").append(words);
    }
    longer.resize(length - 1);
    longer += '\n';
    // From any offset inside its first line, the text holds a whole block.
    std::string text;
    while (text.size() < blockSize + length) {
        text += longer;
    }
    std::size_t offset = 0;
    for (unsigned long long left = 1ull * count * length; left > 0;) {
        const std::size_t now = left < blockSize ? left : blockSize;
        writeAll(std::string_view(text).substr(offset, now));
        offset = (offset + now) % length;
        left -= now;
    }
}

// "done" follows, so a relay that dropped or cut the long line still ends the run.
void writeLongLine(unsigned long size) {
    const std::string block(blockSize, bench::longLineByte);
    for (unsigned long left = size; left > 0;) {
        unsigned long now = left < blockSize ? left : blockSize;
        writeAll(std::string_view(block).substr(0, now));
        left -= now;
    }
    writeAll("\ndone\n");
}

// Counts as the bytes come, so a line of many megabytes costs no more than its reading.
void countLines() {
    char buffer[blockSize];
    unsigned long length = 0;
    for (;;) {
        ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        for (const char* at = buffer; at != buffer + got;) {
            const void* end = std::memchr(at, '\n', static_cast<std::size_t>(buffer + got - at));
            if (end == nullptr) {
                length += static_cast<unsigned long>(buffer + got - at);
                break;
            }
            length += static_cast<unsigned long>(static_cast<const char*>(end) - at);
            writeAll(std::to_string(length) + "\n");
            length = 0;
            at = static_cast<const char*>(end) + 1;
        }
    }
}

int usage() {
    std::fputs(
        "usage: bench_server lines N | blocks N [LENGTH] | keyed N | longline N | echo | count\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string_view mode = argv[1];
    Input input;
    std::string text;
    if (mode == "echo") {
        while (input.next(text) && !isQuit(text)) {
            writeAll(text);
        }
        return 0;
    }
    if (mode == "count") {
        countLines();
        return 0;
    }
    if (argc < 3 || (mode != "lines" && mode != "blocks" && mode != "keyed" && mode != "longline"))
        return usage();
    unsigned long count = std::strtoul(argv[2], nullptr, 10);
    // Lets the benchmark start its clock once the whole chain is up.
    writeAll("ready\n");
    if (!input.next(text) || isQuit(text)) return 0;
    if (mode == "lines") {
        writeLines(count);
    } else if (mode == "blocks" && argc > 3 && std::strtoul(argv[3], nullptr, 10) > 1) {
        writeLongerLines(count, std::strtoul(argv[3], nullptr, 10));
    } else if (mode == "blocks" || mode == "keyed") {
        writeBlocks(count, mode == "keyed");
    } else {
        writeLongLine(count);
    }
    while (input.next(text) && !isQuit(text)) {
    }
    return 0;
}
