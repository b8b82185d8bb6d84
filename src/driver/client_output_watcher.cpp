#include "driver/client_output_watcher.h"

#include "platform/io.h"
#include "relay/run_events.h"

namespace varimux {

ClientOutputWatcher::ClientOutputWatcher(RunEvents& events)
    : thread([this, &events] {
          if (watch.wait(platform::standardOutput())) events.clientGone();
      }) {}

ClientOutputWatcher::~ClientOutputWatcher() {
    watch.cancel();
    thread.join();
}

}  // namespace varimux
