#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/handle.h"

namespace varimux {

// What the log may hold in memory before the thread that hands more writes it out itself:
// several of a reader's full batches, and a few milliseconds of the page cache's pace.
inline constexpr std::size_t logQueueBound = std::size_t(4) << 20;

// The log's file behind a queue, so that the threads that relay lines hand their entries
// over before the lines go out, and write them to the file after: a line never waits for
// the file, and no thread of its own has to be woken for each entry. Bytes land in the
// order they were handed over, each handing whole.
class LogWriter {
  public:
    // bound: the bytes queued that make the handing thread write them out at once.
    LogWriter(platform::OwnedHandle file, std::size_t bound);
    // Writes everything handed over.
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Queues the bytes; past the bound, writes the queue first.
    void hand(std::string_view bytes);
    // Returns once everything handed over before the call is in the file.
    void flush();

  private:
    const platform::OwnedHandle file;
    const std::size_t bound;
    std::mutex queueLock;
    std::string queued;
    // Held from taking the queue to the end of its write, so queues taken one after the
    // other land in that order.
    std::mutex writeLock;
    std::string writing;
};

}  // namespace varimux
