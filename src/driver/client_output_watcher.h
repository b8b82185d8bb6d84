#pragma once

#include <system_error>
#include <thread>

#include "platform/output_closed_watch.h"

namespace varimux {

class RunEvents;

// Once started and while it lives, tells the run when nobody reads the client's output
// any more, so a client that has gone is known even while the server writes nothing and
// Varimux's client side is blocked on a server that reads nothing.
class ClientOutputWatcher {
  public:
    ClientOutputWatcher() = default;
    ~ClientOutputWatcher();
    ClientOutputWatcher(const ClientOutputWatcher&) = delete;
    ClientOutputWatcher& operator=(const ClientOutputWatcher&) = delete;

    // The system's reason when the watch cannot run.
    std::error_code start(RunEvents& events);

  private:
    platform::OutputClosedWatch watch;
    std::thread thread;  // last: it uses the watch
};

}  // namespace varimux
