#pragma once

#include <thread>

#include "platform/output_closed_watch.h"

namespace varimux {

class RunEvents;

// While it lives, tells the run when nobody reads the client's output any more, so a
// client that has gone is known even while the server writes nothing and Varimux's
// client side is blocked on a server that reads nothing.
class ClientOutputWatcher {
  public:
    explicit ClientOutputWatcher(RunEvents& events);
    ~ClientOutputWatcher();
    ClientOutputWatcher(const ClientOutputWatcher&) = delete;
    ClientOutputWatcher& operator=(const ClientOutputWatcher&) = delete;

  private:
    platform::OutputClosedWatch watch;
    std::thread thread;  // last: it uses the watch
};

}  // namespace varimux
