#include "platform/hangup_watch.h"

namespace varimux::platform {

HangupWatch::HangupWatch() = default;
HangupWatch::~HangupWatch() = default;

bool HangupWatch::wait(Handle) {
    // An anonymous pipe tells its writer's end only once it has been read empty, which
    // the reader sees by itself.
    std::unique_lock<std::mutex> hold(lock);
    cancelled.wait(hold, [this] { return cancelRequested; });
    return false;
}

void HangupWatch::cancel() {
    std::lock_guard<std::mutex> hold(lock);
    cancelRequested = true;
    cancelled.notify_all();
}

}  // namespace varimux::platform
