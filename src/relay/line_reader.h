#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/cancellable_read.h"
#include "platform/handle.h"
#include "relay/line_cutter.h"
#include "relay/line_route.h"

namespace varimux {

// Receives the lines of one reader, on the reader's thread, strictly in order, and keeps
// how far the line being cut has gone on (progress), which the reader reads to know what
// of an unfinished line is left to pass and whether a stop must end it.
class LineSink {
  public:
    virtual ~LineSink() = default;
    // The step from offset `at` of a read, or of its rest after the line the cutter had
    // begun (at 0 for each new read): whole lines the sink takes as they are, then the
    // bytes to cut into lines for handleLine. By default every byte is cut.
    virtual ReadStep nextStep(std::string_view read, std::size_t at) {
        (void)read;
        (void)at;
        return {};
    }
    // The line without its line end, and how it ended; false ends the reader. A paused
    // line is the unfinished line so far, given when unfinishedLinePause allows it.
    virtual bool handleLine(std::string_view line, LineEnd end) = 0;
    // Every line of one read has been handled; the reader is about to wait for more.
    virtual void endOfBatch() = 0;
    // How long an unfinished line waits for more bytes before it is handed over as paused,
    // so a prompt may be seen before its line ends. None: it waits.
    virtual std::optional<std::chrono::milliseconds> unfinishedLinePause() const {
        return std::nullopt;
    }

    const LineProgress& progress() const { return lineProgress; }

  protected:
    LineProgress lineProgress;
};

// What a reader does with one read: cuts it as the sink plans, hands its lines over and
// ends the batch. False when the sink ended the reading.
bool handRead(LineCutter& cutter, LineSink& sink, std::string_view read);
// The side's input ended, or a stop came while a line had gone on in part: the last line
// is handed over, a line that went on in parts gets its end, and the batch ends.
void handEnd(LineCutter& cutter, LineSink& sink);

// A thread that reads a handle, cuts what it reads into lines and hands each to a sink.
class LineReader {
  public:
    LineReader() = default;
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Set while no thread runs. The handle is not owned.
    void setHandle(platform::Handle handle) { this->handle = handle; }
    void setSink(LineSink* sink) { this->sink = sink; }
    // Called on the reader's thread as its last act.
    void setOnEnded(std::function<void()> onEnded) { this->onEnded = std::move(onEnded); }

    // Does nothing when a thread is held, ended or not: a reader starts again only
    // after stop. False when no thread could be made.
    bool start();
    // Cancels the thread's read and waits for it to end, without limit unless a wait is
    // given. Only the read is cancelled: every whole line already read is handed on
    // first, as it is data the side has sent; an unfinished one is no line yet, unless a
    // part of it went on: it then ends there, as the last line. False
    // when it did not end in time; it is then left behind, and the process must not go
    // on using this reader.
    bool stop(std::optional<std::chrono::milliseconds> wait = std::nullopt);

  private:
    void run();
    // After a pause of the side, the unfinished line, when it holds bytes not passed on.
    bool passUnfinishedLine(platform::Handle source, const LineCutter& cutter, const LineSink& to);

    std::atomic<platform::Handle> handle{platform::noHandle};
    std::atomic<bool> stopRequested{true};
    LineSink* sink = nullptr;
    std::function<void()> onEnded;
    platform::CancellableRead reading;
    std::thread thread;
    std::mutex endLock;
    std::condition_variable endSignal;
    bool threadEnded = false;
};

}  // namespace varimux
