#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "diag/tick_timer.h"
#include "platform/handle.h"

namespace varimux {

// What the log may hold in memory before the thread that hands more writes it out itself:
// several of a reader's full batches, and a few milliseconds of the page cache's pace.
inline constexpr std::size_t logQueueBound = std::size_t(4) << 20;

// The log's file behind a queue, so that the threads that relay lines hand their entries
// over before the lines go out, and write them to the file after: a line never waits for
// the file, and no thread of its own has to be woken for each entry. Bytes land in the
// order they were handed over, each handing whole. Handed bytes are whole entries, each
// ending in one LF.
//
// A file that cannot be written does not hold up the run: the first failure is told on
// standard error, the entries that did not land are counted, and once a write works again
// an entry says how many are missing before the next ones.
class LogWriter {
  public:
    // name: the file's, for the person told of a failure. bound: the bytes queued that make
    // the handing thread write them out at once. clock: stamps the count of missing entries.
    LogWriter(platform::OwnedHandle file, std::string name, std::size_t bound,
              const TickTimer& clock);
    // Writes everything handed over.
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Queues the bytes and leaves bytes empty (taking them over without a copy when the
    // queue is empty); past the bound, writes the queue first.
    void hand(std::string& bytes);
    // Returns once everything handed over before the call is in the file, or was lost.
    void flush();

    bool writeFailed() const { return failed.load(std::memory_order_relaxed); }

  private:
    // Under writeLock: the notice of missing entries, then the bytes.
    void writeOut(std::string_view bytes);
    // Under writeLock: the bytes that landed, all of them unless the write failed; a
    // failure is told and remembered.
    std::size_t put(std::string_view bytes);
    // Under writeLock: the entry that counts what is missing, true when it landed.
    bool putMissingNotice();

    const platform::OwnedHandle file;
    const std::string name;
    const std::size_t bound;
    const TickTimer& clock;
    std::mutex queueLock;
    std::string queued;
    // Held from taking the queue to the end of its write, so queues taken one after the
    // other land in that order; it also guards what follows.
    std::mutex writeLock;
    std::string writing;
    std::uint64_t missingEntries = 0;  // not written since the last write that worked
    bool lineLeftOpen = false;         // the file ends inside an entry cut by a failure
    std::error_code lastFailure;
    std::atomic<bool> failed{false};
};

}  // namespace varimux
