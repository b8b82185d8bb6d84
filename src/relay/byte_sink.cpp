/*
 * Forwards each sink's writes, ServerInputSink to the running server's input and HandleSink to a
 * platform handle, returning false when not every byte was written.
 */
#include "relay/byte_sink.h"

#include "platform/io.h"
#include "process/server_process.h"

namespace varimux {

bool ServerInputSink::write(std::string_view bytes) {
    return server.writeInput(bytes);
}

// Both pieces go in one call, rather than the base class's two separate writes.
bool ServerInputSink::write(std::string_view first, std::string_view second) {
    return server.writeInput(first, second);
}

bool HandleSink::write(std::string_view bytes) {
    return platform::writeAll(handle, bytes);
}

bool HandleSink::write(std::string_view first, std::string_view second) {
    return platform::writeAll(handle, first, second);
}

}  // namespace varimux
