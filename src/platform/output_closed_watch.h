#pragma once

#include <condition_variable>
#include <mutex>
#include <system_error>

#include "platform/handle.h"
#ifndef _WIN32
#include "platform/wake_pipe_posix.h"
#endif

namespace varimux::platform {

// Tells when nobody reads an output any more (a pipe whose readers have all gone, a
// terminal that hung up) without writing to it. One thread waits; any thread may cancel,
// for good.
class OutputClosedWatch {
  public:
    OutputClosedWatch();
    ~OutputClosedWatch();
    OutputClosedWatch(const OutputClosedWatch&) = delete;
    OutputClosedWatch& operator=(const OutputClosedWatch&) = delete;

    // Readies the watch; the system's reason when what a cancel needs cannot be had, and
    // no wait may start then, as none could be ended.
    std::error_code open();
    // True when the output's readers have gone; false after a cancel. Where the system
    // cannot tell (a file; a Windows pipe), it waits for the cancel.
    bool wait(Handle handle);
    void cancel();

  private:
#ifdef _WIN32
    std::mutex lock;
    std::condition_variable cancelled;
    bool cancelRequested = false;
#else
    WakePipe wake;
#endif
};

}  // namespace varimux::platform
