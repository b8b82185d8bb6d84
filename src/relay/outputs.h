#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "diag/debug_console.h"
#include "diag/log.h"
#include "relay/byte_sink.h"
#include "relay/relay_settings.h"

namespace varimux {

enum class Output { serverInput, clientOutput };

// The two outputs of a run, shared by both relay threads. Each has one lock, held for a
// whole write: a write larger than the pipe's atomic size goes out in pieces, and
// another thread's line must never land between them. Nor may it land between the parts
// of one line sent as it comes (a line too long to hold, a prompt): lines written
// meanwhile wait for the line's end, unless the line rests: its side has written nothing
// more of it for a while, as a prompt waiting for its input does, and they follow it at
// once, as the program's own output would. The log entries of lines held back wait with
// them, and are stamped as they go out.
class SharedOutputs {
  public:
    // The sinks and the log must outlive the outputs. clientGone is called once, on the
    // first write the client did not take: a client that stopped reading has left, as one
    // that closed its input has.
    SharedOutputs(ByteSink& serverInput, ByteSink& clientOutput, Log& log,
                  std::function<void()> clientGone);

    // Whole lines; the second piece's after the first's, in one write where the system
    // gathers them. The entries, when given, are handed to the log before the lines go
    // out, so a reply to them cannot be logged first; those of the lines themselves
    // (Log::addHeldBackEntry) wait with the lines when they are held back.
    void write(Output output, std::string_view bytes, std::string_view more = {},
               LogBatch* entries = nullptr);
    // A part of a line too long to hold whole, its line end included in the last part.
    // One thread at a time sends a line in parts to an output.
    void writePart(Output output, std::string_view bytes, bool lineEnds);
    // The side of the line in parts paused after its last part: what was held back goes on
    // now, and later lines go on at once, until more of the line comes (lineGoesOn).
    void lineRests(Output output);
    void lineGoesOn(Output output);

  private:
    // The most held back for a line in parts, log entries included; past it, a writer waits
    // for the line's end.
    static constexpr std::size_t heldBackLimit = std::size_t(1) << 20;

    struct Channel {
        std::mutex lock;
        std::condition_variable linesMayGo;
        bool insideLine = false;
        bool lineRests = false;
        std::string heldBack;
        HeldBackEntries heldBackEntries;

        bool holdsLines() const { return insideLine && !lineRests; }
    };

    Channel& channel(Output output) {
        return output == Output::serverInput ? serverInput : clientOutput;
    }
    // Under the channel's lock; false when the client did not take the bytes.
    bool put(Output output, std::string_view bytes, std::string_view more = {});
    // Under the channel's lock, once lines may go: what was held back goes first.
    bool putHeldBack(Output output);
    // Outside any lock: the first write the client did not take tells that it has gone.
    void tellIfFailed(Output output, bool written);

    ByteSink& serverSink;
    ByteSink& clientSink;
    Log& log;
    std::function<void()> clientGone;
    Channel serverInput;
    Channel clientOutput;
    std::atomic<bool> clientWriteFailed{false};
};

// The lines one thread writes. Consecutive lines for the same output are gathered and go
// out in one write, so a burst costs one system call, not one per line; a line for the
// other output sends the gathered ones first, so the bytes reach each output in the
// order a line-by-line relay would give. Each line is echoed on the debug console as it
// is gathered.
class OutputWriter {
  public:
    OutputWriter(const RelaySettings& settings, SharedOutputs& outputs, DebugConsole& console);

    // The text and the output's line end, gathered; an answer is one Varimux gave itself.
    // Lines gathered for the other output must have been flushed first (gathersFor).
    void writeLineTo(Output output, std::string_view text, bool answer);
    // True when nothing is gathered, or only lines for this output.
    bool gathersFor(Output output) const { return pending.empty() || output == pendingOutput; }
    std::size_t gathered() const { return pending.size(); }
    // Whole lines as they are, without echo, after what was gathered: lines of a read that
    // pass unchanged.
    void writeBytesTo(Output output, std::string_view bytes);
    // A part of a line too long to gather, as it comes, after what was gathered; the
    // last part gets the output's line end.
    void writePartTo(Output output, std::string_view part, bool lineEnds);
    // The side of a line that went on in part paused, or went on writing it: lines
    // written meanwhile follow it at once, or wait for its end (SharedOutputs).
    void lineRests(Output output) { outputs.lineRests(output); }
    void lineGoesOn(Output output) { outputs.lineGoesOn(output); }
    // With entries: the log batch that holds the entries of what was gathered, handed over
    // as it goes out (SharedOutputs::write).
    void flush(LogBatch* entries = nullptr);

    // Past this, gathered lines go out: a read of short lines that rules make long must
    // not gather without bound.
    static constexpr std::size_t gatherLimit = std::size_t(1) << 20;

  private:
    // The longest run of whole lines that joins the gathered lines rather than going out
    // in a write of its own.
    static constexpr std::size_t runGatherLimit = std::size_t(1) << 15;

    const std::string& lineEnd(Output output) const;
    // What was gathered has gone out.
    void emptyPending();

    const RelaySettings& settings;
    SharedOutputs& outputs;
    DebugConsole& console;
    Output pendingOutput = Output::serverInput;
    std::string pending;
};

}  // namespace varimux
