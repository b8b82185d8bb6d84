#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/handle.h"
#ifndef _WIN32
#include "platform/wake_pipe_posix.h"
#endif

namespace varimux::platform {

struct ReadOutcome {
    // quiet: nothing came within the wait a read was given.
    enum Kind { data, end, cancelled, failed, quiet } kind;
    std::size_t size = 0;
};

// A blocking read that another thread can interrupt. One thread reads; any thread may
// cancel. A cancel stays in force until rearm(), so one that lands before the read
// starts is not lost.
class CancellableRead {
  public:
    CancellableRead();
    ~CancellableRead();
    CancellableRead(const CancellableRead&) = delete;
    CancellableRead& operator=(const CancellableRead&) = delete;

    // Reads what is available, up to capacity bytes, waiting until something is, or at
    // most waitAtMost when one is given.
    ReadOutcome read(Handle handle, char* buffer, std::size_t capacity,
                     std::optional<std::chrono::milliseconds> waitAtMost = std::nullopt);
    void cancel();
    // Readies the reads to come, forgetting an earlier cancel. The system's reason when
    // what a cancel needs cannot be had: no read may start then, as none could be ended.
    std::error_code rearm();

  private:
#ifdef _WIN32
    void registerReader();
    // Waits at most the pause for something to read: bytes, the end, a failure or a
    // cancel. False when the pause passed without any.
    bool waitForInput(Handle handle, std::chrono::milliseconds pause);

    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> reading{false};  // from just before the cancel check to after ReadFile
    std::mutex readerLock;             // keeps the reader's thread handle alive for cancel
    void* readerThread = nullptr;      // a real handle of the thread that reads
    unsigned long readerThreadId = 0;
#else
    enum class Mode { waitFirst, nonBlocking, noWaitReads };
    // How the descriptor can be read without waiting, known once per descriptor between
    // two rearms (the reader's handle changes only then).
    Mode modeOf(int descriptor);
    // A read that takes what is there and never waits; -1 with errno as the system's.
    long readWithoutWaiting(int descriptor, char* buffer, std::size_t capacity);

    std::atomic<bool> cancelRequested{false};
    WakePipe wake;
    int modeKnownFor = -1;
    Mode mode = Mode::waitFirst;
    // While the side writes faster than it is read, bytes wait at every read: a read tried
    // at once is one call where a wait and its read are two. That shows in a read tried
    // first that found bytes, or one that took half a buffer after its wait. A read tried
    // first that found nothing costs three calls with the wait and the read after it, as
    // every read of a side that sends a line at a time (a round trip) would: from then on
    // reads wait first.
    bool moreWaiting = true;
#endif
};

}  // namespace varimux::platform
