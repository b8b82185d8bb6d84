#include <unistd.h>

#include "platform/handle.h"

namespace varimux::platform {

void closeHandle(Handle handle) {
    // Retrying close after EINTR may close a descriptor another thread just opened.
    ::close(static_cast<int>(handle));
}

}  // namespace varimux::platform
