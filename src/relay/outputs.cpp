#include "relay/outputs.h"

#include "diag/debug_echo.h"
#include "platform/io.h"
#include "process/server_process.h"

namespace varimux {

SharedOutputs::SharedOutputs(const ServerProcess& server, platform::Handle clientOutput,
                             std::function<void()> clientGone)
    : server(server), clientOutput(clientOutput), clientGone(std::move(clientGone)) {}

void SharedOutputs::write(Output output, std::string_view bytes) {
    if (output == Output::serverInput) {
        // A failed write loses its lines without a word, as a write to a stopped server
        // does; the server's end shows up on its output.
        std::lock_guard<std::mutex> hold(serverInputLock);
        server.writeInput(bytes);
        return;
    }
    bool written;
    {
        std::lock_guard<std::mutex> hold(clientOutputLock);
        written = platform::writeAll(clientOutput, bytes);
    }
    if (!written && !clientWriteFailed.exchange(true) && clientGone) clientGone();
}

OutputWriter::OutputWriter(const RelaySettings& settings, SharedOutputs& outputs,
                           DebugConsole& console)
    : settings(settings), outputs(outputs), console(console) {}

void OutputWriter::writeLineTo(Output output, std::string_view text) {
    if (output != pendingOutput) {
        flush();
        pendingOutput = output;
    }
    bool toServerInput = output == Output::serverInput;
    const std::string& lineEnd = toServerInput ? settings.endLineServer : settings.endLineClient;
    std::size_t start = pending.size();
    pending.append(text).append(lineEnd);
    if (showsOutput(settings.echo, toServerInput ? DebugEcho::serverSide : DebugEcho::clientSide)) {
        console.write(std::string_view(pending).substr(start),
                      toServerInput ? serverBoundColour : clientBoundColour);
    }
}

void OutputWriter::writeBytesTo(Output output, std::string_view bytes) {
    flush();
    if (beforeWrite) beforeWrite();
    outputs.write(output, bytes);
}

void OutputWriter::flush() {
    if (pending.empty()) return;
    if (beforeWrite) beforeWrite();
    outputs.write(pendingOutput, pending);
    pending.clear();
    // One enormous line must not keep its memory for the rest of the run.
    if (pending.capacity() > keptCapacity) pending.shrink_to_fit();
}

}  // namespace varimux
