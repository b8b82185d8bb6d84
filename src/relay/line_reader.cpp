#include "relay/line_reader.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>

#include "platform/io.h"
#include "platform/thread_start.h"

namespace varimux {

namespace {
// A quarter of what a pipe of the relay holds: a fast side's blocks come several to a
// read, and a read, its log entries and their copy stay in the processor's cache, where a
// read of the whole pipe costs a logging relay more than the calls it saves.
constexpr std::size_t readSize = platform::relayPipeBytes / 4;
// What a stop that relays the waiting bytes reads at most: a pipe's worth, so a side that
// never stops writing cannot hold the stop.
constexpr std::size_t waitingBytesLimit = std::size_t(1) << 20;

class NoSink final : public LineSink {
  public:
    bool handleLine(std::string_view, LineEnd) override { return true; }
    void endOfBatch() override {}
};
}  // namespace

LineReader::~LineReader() {
    stop();
}

ReaderStart LineReader::start() {
    if (thread.joinable()) return {};
    threadEnded = false;
    std::error_code failed = reading.rearm();
    if (!failed) {
        stopRequested = false;
        failed = platform::startThread(thread, [this] { run(); });
    }
    if (failed) stopRequested = true;
    return {failed};
}

void LineReader::requestStop(bool relayWaiting) {
    this->relayWaiting = relayWaiting;
    stopRequested = true;
    reading.cancel();
}

bool LineReader::stop(std::optional<std::chrono::milliseconds> wait) {
    if (!thread.joinable()) return true;
    if (!stopRequested) requestStop(false);
    std::unique_lock<std::mutex> hold(endLock);
    auto ended = [this] { return threadEnded; };
    if (!wait) {
        endSignal.wait(hold, ended);
    } else if (!endSignal.wait_for(hold, *wait, ended)) {
        thread.detach();
        return false;
    }
    hold.unlock();
    thread.join();
    return true;
}

bool handRead(LineCutter& cutter, LineSink& sink, std::string_view read) {
    auto plan = [&sink](std::string_view rest, std::size_t at) { return sink.nextStep(rest, at); };
    auto handOver = [&sink](std::string_view line, LineEnd end) {
        return sink.handleLine(line, end);
    };
    const bool goOn = cutter.feed(read, plan, handOver);
    sink.endOfBatch();
    return goOn;
}

void handEnd(LineCutter& cutter, LineSink& sink) {
    auto handOver = [&sink](std::string_view line, LineEnd end) {
        return sink.handleLine(line, end);
    };
    cutter.finish(handOver);
    // A line whose last piece went on is still open, with nothing left to cut.
    if (sink.progress().begun()) sink.handleLine({}, LineEnd::endOfInput);
    sink.endOfBatch();
}

std::optional<std::chrono::milliseconds> unfinishedLinePause(const LineCutter& cutter,
                                                             const LineSink& sink) {
    const LineFacts paused{.paused = true, .length = cutter.unfinishedLine().size()};
    if (routeOf(sink.progress(), paused) == Route::wait) return std::nullopt;
    return sink.unfinishedLinePause();
}

bool handPause(const LineCutter& cutter, LineSink& sink) {
    // No end of the batch: that tells the sink more of the line came, and the line rests.
    if (!unfinishedLinePause(cutter, sink)) return true;
    return sink.handleLine(cutter.unfinishedLine(), LineEnd::paused);
}

void LineReader::run() {
    try {
        readLines();
    } catch (const std::bad_alloc&) {
        if (onFailed) onFailed(std::make_error_code(std::errc::not_enough_memory));
    }
    if (onEnded) onEnded();
    std::lock_guard<std::mutex> hold(endLock);
    threadEnded = true;
    endSignal.notify_all();
}

void LineReader::readLines() {
    LineCutter cutter;
    std::unique_ptr<char[]> buffer(new char[readSize]);
    // Without a sink the lines are read and dropped.
    NoSink noSink;
    LineSink& to = sink != nullptr ? *sink : noSink;
    std::size_t waitingLeft = waitingBytesLimit;
    for (bool goOn = true; goOn;) {
        platform::Handle source = handle;
        platform::ReadOutcome outcome{platform::ReadOutcome::cancelled, 0};
        const bool readingOn = source != platform::noHandle && !stopRequested;
        if (readingOn) {
            outcome = reading.read(source, buffer.get(), readSize, unfinishedLinePause(cutter, to));
        } else if (source != platform::noHandle && relayWaiting) {
            outcome = readWaiting(source, buffer.get(), waitingLeft);
        }
        if (outcome.kind == platform::ReadOutcome::data) {
            goOn = handRead(cutter, to, std::string_view(buffer.get(), outcome.size));
            continue;
        }
        // The side paused inside a line: what it holds so far is passed.
        if (outcome.kind == platform::ReadOutcome::quiet) {
            goOn = handPause(cutter, to);
            continue;
        }
        // A stop that relays the waiting bytes reads them once its cancel has woken the read.
        if (readingOn && outcome.kind == platform::ReadOutcome::cancelled && relayWaiting) continue;
        // A failed read would most likely fail again at once: it ends the side like the
        // end of its input does, rather than spin. The last line counts even when the
        // side left without ending it; a stop is no end of input and drops it, unless a
        // part of it went on already and waits for its line end, or the stop relays all
        // the side had written: it ends there.
        if (outcome.kind != platform::ReadOutcome::cancelled || relayWaiting ||
            routeOf(to.progress(), {.stopped = true}) != Route::drop) {
            handEnd(cutter, to);
        }
        goOn = false;
    }
}

platform::ReadOutcome LineReader::readWaiting(platform::Handle source, char* buffer,
                                              std::size_t& left) {
    // The cancel has done its part, waking the read; only bytes there already are read now.
    reading.rearm();
    if (left == 0) return {platform::ReadOutcome::cancelled};
    platform::ReadOutcome outcome =
        reading.read(source, buffer, std::min(left, readSize), std::chrono::milliseconds(0));
    if (outcome.kind == platform::ReadOutcome::quiet) return {platform::ReadOutcome::cancelled};
    if (outcome.kind == platform::ReadOutcome::data) left -= outcome.size;
    return outcome;
}

}  // namespace varimux
