#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <string_view>

namespace varimux::platform {

// Two pieces that go out in one gathered write, and what is left of them after a write
// that took only part.
class GatheredBytes {
  public:
    GatheredBytes(std::string_view first, std::string_view second)
        : all{{const_cast<char*>(first.data()), first.size()},
              {const_cast<char*>(second.data()), second.size()}} {
        skipEmpty();
    }

    bool empty() const { return count == 0; }
    const iovec* pieces() const { return left; }
    int pieceCount() const { return count; }

    void consume(std::size_t written) {
        while (written > 0) {
            const std::size_t taken = written < left->iov_len ? written : left->iov_len;
            left->iov_base = static_cast<char*>(left->iov_base) + taken;
            left->iov_len -= taken;
            written -= taken;
            skipEmpty();
        }
    }

  private:
    void skipEmpty() {
        while (count > 0 && left->iov_len == 0) {
            ++left;
            --count;
        }
    }

    iovec all[2];
    iovec* left = all;
    int count = 2;
};

}  // namespace varimux::platform
