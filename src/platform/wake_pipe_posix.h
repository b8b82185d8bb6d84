#pragma once

#include <system_error>

namespace varimux::platform {

// Wakes a thread waiting in poll: the waiter watches readEnd() with its other descriptors,
// and once wake() is called the end stays readable until drain(), so a wake that comes
// before the wait is not lost. Any thread may wake. Until open() has made the pipe it
// wakes nobody, so whoever waits on it opens it first and learns why it could not.
class WakePipe {
  public:
    WakePipe() = default;
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    // Makes the pipe unless it is made; the system's reason when it cannot be.
    std::error_code open();
    int readEnd() const { return readFd; }
    void wake();
    void drain();

  private:
    int readFd = -1;
    int writeFd = -1;
};

}  // namespace varimux::platform
