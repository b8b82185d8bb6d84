#include "relay/line_reader.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>

#include "platform/thread_start.h"

namespace varimux {

namespace {
// A quarter of what the server's pipe holds: a fast server's blocks come several to a
// read, and each wake-up pays for more of them.
constexpr std::size_t readSize = 1 << 18;
// What a stop that relays the waiting bytes reads at most: a pipe's worth, so a side that
// never stops writing cannot hold the stop.
constexpr std::size_t waitingBytesLimit = std::size_t(1) << 20;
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
    passedOfLine = 0;
    auto handOver = [this](std::string_view line, LineEnd end) {
        passedOfLine = 0;
        return sink == nullptr || sink->handleLine(line, end);
    };
    auto take = [this](std::string_view rest) -> std::size_t {
        return sink == nullptr ? 0 : sink->beginRead(rest);
    };
    std::size_t waitingLeft = waitingBytesLimit;
    for (;;) {
        platform::Handle source = handle;
        platform::ReadOutcome outcome{platform::ReadOutcome::cancelled, 0};
        if (source != platform::noHandle && !stopRequested) {
            outcome = reading.read(source, buffer.get(), readSize);
        } else if (source != platform::noHandle && relayWaiting) {
            outcome = readWaiting(source, buffer.get(), waitingLeft);
        }
        if (outcome.kind == platform::ReadOutcome::data) {
            bool goOn = cutter.feed(std::string_view(buffer.get(), outcome.size), take, handOver);
            if (sink != nullptr) sink->endOfBatch();
            if (!goOn) break;
            passUnfinishedLine(source, cutter);
            continue;
        }
        // A failed read would most likely fail again at once: it ends the side like the
        // end of its input does, rather than spin. The last line counts even when the
        // side left without ending it; a stop is no end of input and drops it, unless a
        // part of it went on already and waits for its line end, or the stop relays all
        // the side had written.
        if (outcome.kind != platform::ReadOutcome::cancelled || passedOfLine > 0 || relayWaiting) {
            cutter.finish(handOver);
            if (sink != nullptr) sink->endOfBatch();
        }
        break;
    }
}

platform::ReadOutcome LineReader::readWaiting(platform::Handle source, char* buffer,
                                              std::size_t& left) {
    // The cancel has done its part, waking the read; only bytes there already are read now.
    reading.rearm();
    if (left == 0 || !reading.waitForInput(source, std::chrono::milliseconds(0)))
        return {platform::ReadOutcome::cancelled};
    platform::ReadOutcome outcome = reading.read(source, buffer, std::min(left, readSize));
    if (outcome.kind == platform::ReadOutcome::data) left -= outcome.size;
    return outcome;
}

void LineReader::passUnfinishedLine(platform::Handle source, const LineCutter& cutter) {
    if (sink == nullptr) return;
    const std::string_view unfinished = cutter.unfinishedLine().substr(passedOfLine);
    if (unfinished.empty()) return;
    const std::optional<std::chrono::milliseconds> pause = sink->unfinishedLinePause();
    if (!pause || reading.waitForInput(source, *pause)) return;
    sink->passUnfinished(unfinished);
    passedOfLine += unfinished.size();
}

}  // namespace varimux
