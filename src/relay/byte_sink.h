#pragma once

#include <string_view>

#include "platform/handle.h"

namespace varimux {

class ServerProcess;

// Where one output's bytes end up: the server's input, the client's standard output, or a
// test's string. Writes come one at a time, under the output's lock.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    // False when the bytes could not all be written.
    virtual bool write(std::string_view bytes) = 0;
    // Two pieces, one after the other: by default in two writes.
    virtual bool write(std::string_view first, std::string_view second) {
        return write(first) && write(second);
    }
};

// The input of whichever server runs at the time of the write.
class ServerInputSink final : public ByteSink {
  public:
    explicit ServerInputSink(const ServerProcess& server) : server(server) {}
    bool write(std::string_view bytes) override;
    bool write(std::string_view first, std::string_view second) override;

  private:
    const ServerProcess& server;
};

// A handle that is not owned, such as Varimux's own standard output.
class HandleSink final : public ByteSink {
  public:
    explicit HandleSink(platform::Handle handle) : handle(handle) {}
    bool write(std::string_view bytes) override;
    bool write(std::string_view first, std::string_view second) override;

  private:
    platform::Handle handle;
};

}  // namespace varimux
