#pragma once

#include <string>
#include <string_view>

#include "relay/byte_sink.h"

namespace varimux::testing {

// An output that keeps every byte written to it, for tests of the relay without a process.
class StringSink final : public ByteSink {
  public:
    bool write(std::string_view bytes) override {
        written.append(bytes);
        return true;
    }
    std::string written;
};

}  // namespace varimux::testing
