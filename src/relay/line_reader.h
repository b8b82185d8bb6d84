#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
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
    // line is the unfinished line so far, given when unfinishedLinePause allows it, and is
    // carried out in full before this returns.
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

// A reader's start: true when its thread runs, otherwise the system's reason.
struct ReaderStart {
    std::error_code error;
    explicit operator bool() const { return !error; }
};

// What a reader does with one read: cuts it as the sink plans, hands its lines over and
// ends the batch. False when the sink ended the reading.
bool handRead(LineCutter& cutter, LineSink& sink, std::string_view read);
// The side's input ended, or a stop came while a line had gone on in part: the last line
// is handed over, a line that went on in parts gets its end, and the batch ends.
void handEnd(LineCutter& cutter, LineSink& sink);
// How long the side's next read may wait before its unfinished line goes on as paused:
// only while that line holds bytes that have not gone on and the sink lets such a line go
// on; none: the read waits for more.
std::optional<std::chrono::milliseconds> unfinishedLinePause(const LineCutter& cutter,
                                                             const LineSink& sink);
// The side paused for that long: the line so far is handed over as paused, where it may go
// on. False when the sink ended the reading.
bool handPause(const LineCutter& cutter, LineSink& sink);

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
    // Called on the reader's thread when the memory its lines need cannot be had, before
    // it ends as if the side had.
    void setOnFailed(std::function<void(std::error_code)> onFailed) {
        this->onFailed = std::move(onFailed);
    }

    // Does nothing when a thread is held, ended or not: a reader starts again only
    // after stop. Fails when no thread, or nothing to cancel its reads with, could be had.
    ReaderStart start();
    // Cancels the thread's read without waiting for the thread: only the read is
    // cancelled, every whole line already read is handed on first, as it is data the side
    // has sent; an unfinished one is no line yet, unless a part of it went on: it is then
    // handed over as the last line. With relayWaiting, the bytes already waiting to be
    // read, up to what a pipe holds, are read and handed on before the thread ends, an
    // unfinished last line as a line. A later request without it cuts that short.
    void requestStop(bool relayWaiting = false);
    // Waits for the thread to end, after cancelling its read unless that was asked for
    // already; without limit unless a wait is given. False when it did not end in time; it
    // is then left behind, and the process must not go on using this reader.
    bool stop(std::optional<std::chrono::milliseconds> wait = std::nullopt);

  private:
    void run();
    void readLines();
    // After a stop that relays what is waiting: the next of those bytes, or a cancel.
    platform::ReadOutcome readWaiting(platform::Handle source, char* buffer, std::size_t& left);

    std::atomic<platform::Handle> handle{platform::noHandle};
    std::atomic<bool> stopRequested{true};
    std::atomic<bool> relayWaiting{false};
    LineSink* sink = nullptr;
    std::function<void()> onEnded;
    std::function<void(std::error_code)> onFailed;
    platform::CancellableRead reading;
    std::thread thread;
    std::mutex endLock;
    std::condition_variable endSignal;
    bool threadEnded = false;
};

}  // namespace varimux
