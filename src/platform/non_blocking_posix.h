#pragma once

#include <fcntl.h>

namespace varimux::platform {

// A read or write on the descriptor takes what is there and never waits; the flag is
// its open file's, so only for descriptors no other process shares, or a peer that
// expects to wait gets EAGAIN instead.
inline void setNonBlocking(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace varimux::platform
