#include "relay/outputs.h"

#include "diag/debug_echo.h"

namespace varimux {

SharedOutputs::SharedOutputs(ByteSink& serverInput, ByteSink& clientOutput, Log& log,
                             std::function<void()> clientGone)
    : serverSink(serverInput),
      clientSink(clientOutput),
      log(log),
      clientGone(std::move(clientGone)) {}

bool SharedOutputs::put(Output output, std::string_view bytes, std::string_view more) {
    // A failed write to the server loses its lines without a word, as a write to a
    // stopped server does; the server's end shows up on its output.
    if (output == Output::serverInput) {
        serverSink.write(bytes, more);
        return true;
    }
    return clientSink.write(bytes, more);
}

void SharedOutputs::tellIfFailed(Output output, bool written) {
    if (!written && output == Output::clientOutput && !clientWriteFailed.exchange(true) &&
        clientGone)
        clientGone();
}

bool SharedOutputs::putHeldBack(Output output) {
    Channel& to = channel(output);
    bool written = true;
    // Handed over before the lines go out, and stamped then.
    log.writeHeldBack(to.heldBackEntries);
    if (!to.heldBack.empty()) {
        written = put(output, to.heldBack);
        std::string().swap(to.heldBack);
    }
    to.linesMayGo.notify_all();
    return written;
}

void SharedOutputs::write(Output output, std::string_view bytes, std::string_view more,
                          LogBatch* entries) {
    Channel& to = channel(output);
    bool written;
    {
        // The log's lock is taken under an output's, never the other way round.
        std::unique_lock<std::mutex> hold(to.lock);
        HeldBackEntries waiting;
        if (entries && to.holdsLines()) {
            log.writeBatchHoldingBack(*entries, waiting);
        } else if (entries) {
            log.writeBatch(*entries);
        }
        if (to.holdsLines() && to.heldBack.size() + to.heldBackEntries.size() + bytes.size() +
                                       more.size() + waiting.size() <=
                                   heldBackLimit) {
            to.heldBack.append(bytes).append(more);
            to.heldBackEntries.append(waiting);
            return;
        }
        to.linesMayGo.wait(hold, [&to] { return !to.holdsLines(); });
        log.writeHeldBack(waiting);
        written = put(output, bytes, more);
    }
    tellIfFailed(output, written);
}

void SharedOutputs::writePart(Output output, std::string_view bytes, bool lineEnds) {
    Channel& to = channel(output);
    bool written;
    {
        std::lock_guard<std::mutex> hold(to.lock);
        written = put(output, bytes);
        to.insideLine = !lineEnds;
        to.lineRests = false;
        if (lineEnds) written = putHeldBack(output) && written;
    }
    tellIfFailed(output, written);
}

void SharedOutputs::lineRests(Output output) {
    Channel& to = channel(output);
    bool written = true;
    {
        std::lock_guard<std::mutex> hold(to.lock);
        if (!to.insideLine) return;
        to.lineRests = true;
        written = putHeldBack(output);
    }
    tellIfFailed(output, written);
}

void SharedOutputs::lineGoesOn(Output output) {
    Channel& to = channel(output);
    std::lock_guard<std::mutex> hold(to.lock);
    to.lineRests = false;
}

OutputWriter::OutputWriter(const RelaySettings& settings, SharedOutputs& outputs,
                           DebugConsole& console)
    : settings(settings), outputs(outputs), console(console) {}

const std::string& OutputWriter::lineEnd(Output output) const {
    return output == Output::serverInput ? settings.endLineServer : settings.endLineClient;
}

void OutputWriter::writeLineTo(Output output, std::string_view text, bool answer) {
    pendingOutput = output;
    bool toServerInput = output == Output::serverInput;
    std::size_t start = pending.size();
    pending.append(text).append(lineEnd(output));
    if (showsOutput(settings.echo, toServerInput ? DebugEcho::serverSide : DebugEcho::clientSide)) {
        console.write(std::string_view(pending).substr(start), answer          ? answerColour
                                                               : toServerInput ? serverBoundColour
                                                                               : clientBoundColour);
    }
}

void OutputWriter::writeBytesTo(Output output, std::string_view bytes) {
    // A short run between decided lines joins what is gathered, so a read costs one
    // write however many of its lines were decided; a long one costs less as a write of
    // its own than as a copy.
    if (!pending.empty() && pendingOutput == output && bytes.size() <= runGatherLimit) {
        pending.append(bytes);
        if (pending.size() > gatherLimit) flush();
        return;
    }
    // Whatever was gathered for this output goes out in the same write.
    if (pendingOutput != output) flush();
    outputs.write(output, pending, bytes);
    emptyPending();
}

void OutputWriter::writePartTo(Output output, std::string_view part, bool lineEnds) {
    flush();
    if (!lineEnds) {
        if (!part.empty()) outputs.writePart(output, part, false);
        return;
    }
    outputs.writePart(output, std::string(part).append(lineEnd(output)), true);
}

void OutputWriter::flush(LogBatch* entries) {
    if (pending.empty()) return;
    outputs.write(pendingOutput, pending, {}, entries);
    emptyPending();
}

void OutputWriter::emptyPending() {
    pending.clear();
    // One enormous line must not keep its memory for the rest of the run.
    if (pending.capacity() > gatherLimit) pending.shrink_to_fit();
}

}  // namespace varimux
