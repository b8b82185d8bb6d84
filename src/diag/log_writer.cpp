#include "diag/log_writer.h"

#include <algorithm>

#include "diag/log_entry.h"
#include "diag/tell_user.h"
#include "platform/files.h"
#include "platform/io.h"

namespace varimux {

namespace {

std::uint64_t entriesIn(std::string_view bytes) {
    return static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

}  // namespace

LogWriter::LogWriter(platform::OwnedHandle file, std::string name, std::size_t bound,
                     const TickTimer& clock)
    : file(std::move(file)), name(std::move(name)), bound(bound), clock(clock) {}

LogWriter::~LogWriter() {
    flush();
}

void LogWriter::hand(std::string& bytes) {
    bool full;
    {
        std::lock_guard<std::mutex> hold(queueLock);
        // The usual case, one thread's batch at a time: its buffer becomes the queue.
        if (queued.empty()) {
            queued.swap(bytes);
        } else {
            queued.append(bytes);
        }
        bytes.clear();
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
    writeOut(writing);
    // An entry past the bound leaves its room behind; the queue keeps no more than it needs.
    if (writing.capacity() > bound) writing = std::string();
    writing.clear();
}

void LogWriter::writeOut(std::string_view bytes) {
    if (missingEntries > 0 && !putMissingNotice()) {
        missingEntries += entriesIn(bytes);
        return;
    }
    const std::size_t landed = put(bytes);
    if (landed < bytes.size()) missingEntries += entriesIn(bytes.substr(landed));
}

bool LogWriter::putMissingNotice() {
    // An entry cut by the failure gets its line end, so the notice starts a line of its own.
    std::string notice = lineLeftOpen ? platform::textLineEnd : "";
    appendLogEntry(notice, eventMark,
                   "Log entries missing: " + std::to_string(missingEntries) +
                       " could not be written (" + reasonText(lastFailure) + ")",
                   clock.elapsed());
    if (put(notice) < notice.size()) return false;
    missingEntries = 0;
    return true;
}

std::size_t LogWriter::put(std::string_view bytes) {
    const platform::WriteOutcome outcome = platform::writeAllTelling(file.get(), bytes);
    if (!outcome.failure) {
        lineLeftOpen = false;
        return outcome.written;
    }
    if (outcome.written > 0) lineLeftOpen = bytes[outcome.written - 1] != '\n';
    lastFailure = outcome.failure;
    if (!failed.exchange(true, std::memory_order_relaxed)) {
        tellUser("the log " + name + " cannot be written (" + reasonText(outcome.failure) +
                 "); the relay goes on, and the log says how many entries are missing once " +
                 "it can be written again.");
    }
    return outcome.written;
}

}  // namespace varimux
