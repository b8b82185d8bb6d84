#pragma once

namespace varimux::platform {

// Wakes a thread waiting in poll: the waiter watches readEnd() with its other descriptors,
// and once wake() is called the end stays readable until drain(), so a wake that comes
// before the wait is not lost. Any thread may wake; a failed pipe never wakes anyone.
class WakePipe {
  public:
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    int readEnd() const { return readFd; }
    void wake();
    void drain();

  private:
    int readFd = -1;
    int writeFd = -1;
};

}  // namespace varimux::platform
