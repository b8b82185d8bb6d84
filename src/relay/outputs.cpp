#include "relay/outputs.h"

#include "diag/debug_echo.h"
#include "platform/io.h"
#include "process/server_process.h"

namespace varimux {

SharedOutputs::SharedOutputs(const ServerProcess& server, platform::Handle clientOutput,
                             std::function<void()> clientGone)
    : server(server), clientHandle(clientOutput), clientGone(std::move(clientGone)) {}

void SharedOutputs::put(Output output, std::string_view bytes) {
    if (output == Output::serverInput) {
        // A failed write loses its lines without a word, as a write to a stopped server
        // does; the server's end shows up on its output.
        server.writeInput(bytes);
        return;
    }
    if (!platform::writeAll(clientHandle, bytes) && !clientWriteFailed.exchange(true) &&
        clientGone) {
        clientGone();
    }
}

void SharedOutputs::write(Output output, std::string_view bytes) {
    Channel& to = channel(output);
    std::unique_lock<std::mutex> hold(to.lock);
    if (to.insideLine && to.heldBack.size() + bytes.size() <= heldBackLimit) {
        to.heldBack.append(bytes);
        return;
    }
    to.lineEnded.wait(hold, [&to] { return !to.insideLine; });
    put(output, bytes);
}

void SharedOutputs::writePart(Output output, std::string_view bytes, bool lineEnds) {
    Channel& to = channel(output);
    std::lock_guard<std::mutex> hold(to.lock);
    put(output, bytes);
    to.insideLine = !lineEnds;
    if (to.insideLine) return;
    if (!to.heldBack.empty()) {
        put(output, to.heldBack);
        std::string().swap(to.heldBack);
    }
    to.lineEnded.notify_all();
}

OutputWriter::OutputWriter(const RelaySettings& settings, SharedOutputs& outputs,
                           DebugConsole& console)
    : settings(settings), outputs(outputs), console(console) {}

const std::string& OutputWriter::lineEnd(Output output) const {
    return output == Output::serverInput ? settings.endLineServer : settings.endLineClient;
}

void OutputWriter::writeLineTo(Output output, std::string_view text) {
    pendingOutput = output;
    bool toServerInput = output == Output::serverInput;
    std::size_t start = pending.size();
    pending.append(text).append(lineEnd(output));
    if (showsOutput(settings.echo, toServerInput ? DebugEcho::serverSide : DebugEcho::clientSide)) {
        console.write(std::string_view(pending).substr(start),
                      toServerInput ? serverBoundColour : clientBoundColour);
    }
}

void OutputWriter::writeBytesTo(Output output, std::string_view bytes) {
    flush();
    outputs.write(output, bytes);
}

void OutputWriter::writePartTo(Output output, std::string_view part, bool lineEnds) {
    flush();
    if (!lineEnds) {
        if (!part.empty()) outputs.writePart(output, part, false);
        return;
    }
    outputs.writePart(output, std::string(part).append(lineEnd(output)), true);
}

void OutputWriter::flush() {
    if (pending.empty()) return;
    outputs.write(pendingOutput, pending);
    pending.clear();
    // One enormous line must not keep its memory for the rest of the run.
    if (pending.capacity() > gatherLimit) pending.shrink_to_fit();
}

}  // namespace varimux
