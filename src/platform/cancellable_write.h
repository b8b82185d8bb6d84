#pragma once

#include <atomic>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/handle.h"
#ifndef _WIN32
#include "platform/wake_pipe_posix.h"
#endif

namespace varimux::platform {

// The write end of a pipe, written by any number of threads, whose writes another
// thread can cancel: a write to a peer that reads nothing waits until the peer reads or
// the cancel comes. A cancel stays in force for good.
class CancellableWrite {
  public:
    explicit CancellableWrite(OwnedHandle handle);
    ~CancellableWrite();
    CancellableWrite(const CancellableWrite&) = delete;
    CancellableWrite& operator=(const CancellableWrite&) = delete;

    // Readies the writes; the system's reason when what a cancel needs cannot be had, and
    // no write may start then, as none could be ended.
    std::error_code open();
    // Writes every byte, retrying after interruptions; false when the peer is gone, the
    // write failed or it was cancelled.
    bool writeAll(std::string_view bytes) const { return writeAll(bytes, {}); }
    // The same for two pieces, in one call where the system gathers them.
    bool writeAll(std::string_view first, std::string_view second) const;
    void cancel();

  private:
    OwnedHandle handle;
#ifdef _WIN32
    std::atomic<bool> cancelled{false};
    mutable std::mutex writersLock;  // keeps the writers' thread handles alive for cancel
    mutable std::vector<void*> writers;
#else
    WakePipe wake;
#endif
};

}  // namespace varimux::platform
