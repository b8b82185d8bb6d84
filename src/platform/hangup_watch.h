#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/handle.h"
#ifndef _WIN32
#include "platform/wake_pipe_posix.h"
#endif

namespace varimux::platform {

// Tells when the writer of a pipe or terminal has gone, even while bytes it wrote are
// still unread. One thread waits; any thread may cancel, for good.
class HangupWatch {
  public:
    HangupWatch();
    ~HangupWatch();
    HangupWatch(const HangupWatch&) = delete;
    HangupWatch& operator=(const HangupWatch&) = delete;

    // True when the writer has gone; false after a cancel. Where the system cannot tell
    // (a file; a Windows pipe), it waits for the cancel.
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
