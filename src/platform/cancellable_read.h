#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <system_error>

#include "platform/handle.h"
#ifndef _WIN32
#include "platform/wake_pipe_posix.h"
#endif

namespace varimux::platform {

struct ReadOutcome {
    enum Kind { data, end, cancelled, failed } kind;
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

    // Reads what is available, up to capacity bytes, waiting until something is.
    ReadOutcome read(Handle handle, char* buffer, std::size_t capacity);
    // Waits at most the pause for something to read: bytes, the end, a failure or a
    // cancel. False when the pause passed without any.
    bool waitForInput(Handle handle, std::chrono::milliseconds pause);
    void cancel();
    // Readies the reads to come, forgetting an earlier cancel. The system's reason when
    // what a cancel needs cannot be had: no read may start then, as none could be ended.
    std::error_code rearm();

  private:
#ifdef _WIN32
    void registerReader();

    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> reading{false};  // from just before the cancel check to after ReadFile
    std::mutex readerLock;             // keeps the reader's thread handle alive for cancel
    void* readerThread = nullptr;      // a real handle of the thread that reads
    unsigned long readerThreadId = 0;
#else
    // Whether reads of the descriptor are tried before a wait, known once per descriptor
    // between two rearms (the reader's handle changes only then).
    bool readsBeforeWaiting(int descriptor);

    std::atomic<bool> cancelRequested{false};
    WakePipe wake;
    int modeKnownFor = -1;
    bool nonBlocking = false;
#endif
};

}  // namespace varimux::platform
