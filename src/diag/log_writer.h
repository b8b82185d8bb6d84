#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/handle.h"

namespace varimux {

// What the log may hold in memory before its writers wait: several of a reader's full
// batches at once, so a burst from both sides goes on while the file takes the last one,
// and a few milliseconds of the page cache's pace, so a full queue is soon emptied.
inline constexpr std::size_t logQueueBound = std::size_t(4) << 20;

// The one thread that writes the log's file, so the threads that relay lines hand their
// entries over and go on instead of waiting for the file. Bytes land in the order they
// were handed over, each handing whole, and what has queued up while a write was under
// way goes out in the next write.
class LogWriter {
  public:
    // bound: the bytes handed over but not yet written that make a writer wait.
    LogWriter(platform::OwnedHandle file, std::size_t bound);
    // Writes everything handed over, then ends the thread.
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Waits while the queue is full, never drops. Bytes larger than the bound wait
    // for an empty queue and then go in alone.
    void hand(std::string_view bytes);
    // Returns once everything handed over before the call is in the file.
    void flush();

  private:
    void run();

    const platform::OwnedHandle file;
    const std::size_t bound;
    std::mutex lock;
    std::condition_variable handedOver;  // for the writing thread: bytes queued, or the end
    std::condition_variable wrote;  // for those who wait for room, a flush or the thread's start
    std::string queued;
    std::size_t inWrite = 0;
    std::uint64_t handedTotal = 0;
    std::uint64_t writtenTotal = 0;
    bool ending = false;
    bool signalsLeft = false;  // the thread has left the control signals to their handler
    // Last, so it starts once everything above is ready.
    std::thread writer;
};

}  // namespace varimux
