#include "platform/output_closed_watch.h"

namespace varimux::platform {

OutputClosedWatch::OutputClosedWatch() = default;
OutputClosedWatch::~OutputClosedWatch() = default;

std::error_code OutputClosedWatch::open() {
    return {};
}

bool OutputClosedWatch::wait(Handle) {
    // An anonymous pipe tells that its reader has gone only to a write, which the
    // relay sees by itself.
    std::unique_lock<std::mutex> hold(lock);
    cancelled.wait(hold, [this] { return cancelRequested; });
    return false;
}

void OutputClosedWatch::cancel() {
    std::lock_guard<std::mutex> hold(lock);
    cancelRequested = true;
    cancelled.notify_all();
}

}  // namespace varimux::platform
