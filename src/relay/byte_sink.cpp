#include "relay/byte_sink.h"

#include "platform/io.h"
#include "process/server_process.h"

namespace varimux {

bool ServerInputSink::write(std::string_view bytes) {
    return server.writeInput(bytes);
}

bool HandleSink::write(std::string_view bytes) {
    return platform::writeAll(handle, bytes);
}

}  // namespace varimux
