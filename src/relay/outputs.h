#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "diag/debug_console.h"
#include "platform/handle.h"
#include "relay/relay_settings.h"

namespace varimux {

class ServerProcess;

enum class Output { serverInput, clientOutput };

// The two outputs of a run, shared by both relay threads. Each has one lock, held for a
// whole write: a write larger than the pipe's atomic size goes out in pieces, and
// another thread's line must never land between them.
class SharedOutputs {
  public:
    // clientGone is called once, on the first write the client did not take: a client
    // that stopped reading has left, as one that closed its input has.
    SharedOutputs(const ServerProcess& server, platform::Handle clientOutput,
                  std::function<void()> clientGone);

    void write(Output output, std::string_view bytes);

  private:
    const ServerProcess& server;
    platform::Handle clientOutput;
    std::function<void()> clientGone;
    std::mutex serverInputLock;
    std::mutex clientOutputLock;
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

    // The text and the output's line end.
    void writeLineTo(Output output, std::string_view text);
    // Bytes as they are, without a line end and without echo, after what was gathered:
    // a read that passes unchanged, or a part of a line too long to gather.
    void writeBytesTo(Output output, std::string_view bytes);
    void flush();
    // Called before anything goes out: what the thread has logged of these lines then
    // reaches the log before the other side can answer them.
    void setBeforeWrite(std::function<void()> hook) { beforeWrite = std::move(hook); }

  private:
    static constexpr std::size_t keptCapacity = 1 << 20;

    const RelaySettings& settings;
    SharedOutputs& outputs;
    DebugConsole& console;
    Output pendingOutput = Output::serverInput;
    std::string pending;
    std::function<void()> beforeWrite;
};

}  // namespace varimux
