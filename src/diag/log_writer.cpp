#include "diag/log_writer.h"

#include "platform/io.h"

namespace varimux {

LogWriter::LogWriter(platform::OwnedHandle file, std::size_t bound)
    : file(std::move(file)), bound(bound) {}

LogWriter::~LogWriter() {
    flush();
}

void LogWriter::hand(std::string_view bytes) {
    bool full;
    {
        std::lock_guard<std::mutex> hold(queueLock);
        queued.append(bytes);
        full = queued.size() >= bound;
    }
    if (full) flush();
}

void LogWriter::flush() {
    std::lock_guard<std::mutex> writeTurn(writeLock);
    {
        std::lock_guard<std::mutex> hold(queueLock);
        writing.swap(queued);
    }
    if (writing.empty()) return;
    // A log that cannot be written must not hold up the run; its entries are let go.
    platform::writeAll(file.get(), writing);
    // An entry past the bound leaves its room behind; the queue keeps no more than it needs.
    if (writing.capacity() > bound) writing = std::string();
    writing.clear();
}

}  // namespace varimux
