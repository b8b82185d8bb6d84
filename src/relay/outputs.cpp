#include "relay/outputs.h"

#include "driver/run_settings.h"
#include "platform/io.h"
#include "process/server_process.h"

namespace varimux {

namespace {
constexpr int clientOutputBit = 1;
constexpr int serverInputBit = 2;
}  // namespace

OutputWriter::OutputWriter(const RunSettings& settings, const ServerProcess& server,
                           platform::Handle clientOutput, DebugConsole& console)
    : settings(settings), server(server), clientOutput(clientOutput), console(console) {}

void OutputWriter::writeLineTo(Output output, std::string_view text) {
    bool toServerInput = output == Output::serverInput;
    std::string& pending = toServerInput ? toServer : toClient;
    const std::string& lineEnd = toServerInput ? settings.endLineServer : settings.endLineClient;
    std::size_t start = pending.size();
    pending.append(text).append(lineEnd);
    if (settings.debug & (toServerInput ? serverInputBit : clientOutputBit)) {
        console.write(std::string_view(pending).substr(start),
                      toServerInput ? serverBoundColour : clientBoundColour);
    }
}

void OutputWriter::flush() {
    // A failed write loses its lines without a word, as a write to a stopped server does.
    if (!toServer.empty()) server.writeInput(toServer);
    if (!toClient.empty()) platform::writeAll(clientOutput, toClient);
    empty(toServer);
    empty(toClient);
}

void OutputWriter::empty(std::string& pending) {
    pending.clear();
    // One enormous line must not keep its memory for the rest of the run.
    if (pending.capacity() > keptCapacity) pending.shrink_to_fit();
}

}  // namespace varimux
