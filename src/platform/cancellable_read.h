#pragma once

#include <atomic>
#include <cstddef>

#include "platform/handle.h"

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
    void cancel();
    void rearm();

  private:
#ifdef _WIN32
    std::atomic<bool> cancelRequested{false};
    std::atomic<void*> readerThread{nullptr};
#else
    int wakeRead = -1;
    int wakeWrite = -1;
#endif
};

}  // namespace varimux::platform
