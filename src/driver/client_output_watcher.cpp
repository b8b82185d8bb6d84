/*
 * Watches standard output on a thread of its own and tells the run once nobody reads it.
 */
#include "driver/client_output_watcher.h"

#include "platform/io.h"
#include "platform/thread_start.h"
#include "relay/run_events.h"

namespace varimux {

std::error_code ClientOutputWatcher::start(RunEvents& events) {
    if (std::error_code failed = watch.open()) return failed;
    return platform::startThread(thread, [this, &events] {
        if (watch.wait(platform::standardOutput())) events.clientGone();
    });
}

ClientOutputWatcher::~ClientOutputWatcher() {
    if (!thread.joinable()) return;
    // Cancelling first ends the wait; otherwise join would block until the reader of standard
    // output went away.
    watch.cancel();
    thread.join();
}

}  // namespace varimux
