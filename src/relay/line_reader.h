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

namespace varimux {

// Receives the lines of one reader, on the reader's thread, strictly in order.
class LineSink {
  public:
    virtual ~LineSink() = default;
    // The line without its line end, and how it ended; false ends the reader.
    virtual bool handleLine(std::string_view line, LineEnd end) = 0;
    // A read, or its rest after the line the cutter had begun, is about to be cut into
    // lines; the cutter holds no unfinished line. Returns how many bytes at its start the
    // sink has taken as they are: none, or whole lines up to an LF. Only the rest is cut,
    // and the lines handed over until endOfBatch come from it or from the line begun.
    virtual std::size_t beginRead(std::string_view read) {
        (void)read;
        return 0;
    }
    // Every line of one read has been handled; the reader is about to wait for more.
    virtual void endOfBatch() = 0;
    // How long an unfinished line waits for more bytes before what it holds goes on in
    // part (passUnfinished): a prompt is seen before its line ends. None: it waits.
    virtual std::optional<std::chrono::milliseconds> unfinishedLinePause() const {
        return std::nullopt;
    }
    // The bytes of the unfinished line that have not gone on yet. handleLine gets the
    // whole line all the same once it ends.
    virtual void passUnfinished(std::string_view part) { (void)part; }
};

// A reader's start: true when its thread runs, otherwise the system's reason.
struct ReaderStart {
    std::error_code error;
    explicit operator bool() const { return !error; }
};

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
    // After a pause of the side, the unfinished line's bytes not passed on yet.
    void passUnfinishedLine(platform::Handle source, const LineCutter& cutter);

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
    std::size_t passedOfLine = 0;  // bytes of the cutter's unfinished line passed on
};

}  // namespace varimux
