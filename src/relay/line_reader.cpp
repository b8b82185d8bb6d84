#include "relay/line_reader.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace varimux {

namespace {
constexpr std::size_t readSize = 65536;
}

LineReader::~LineReader() {
    stop();
}

bool LineReader::start() {
    if (thread.joinable()) return true;
    stopRequested = false;
    threadEnded = false;
    reading.rearm();
    try {
        thread = std::thread(&LineReader::run, this);
    } catch (const std::system_error&) {
        stopRequested = true;
        return false;
    }
    return true;
}

bool LineReader::stop() {
    if (!thread.joinable()) return true;
    stopRequested = true;
    reading.cancel();
    std::unique_lock<std::mutex> hold(endLock);
    if (!endSignal.wait_for(hold, std::chrono::milliseconds(stopWaitMs),
                            [this] { return threadEnded; })) {
        thread.detach();
        return false;
    }
    hold.unlock();
    thread.join();
    return true;
}

void LineReader::run() {
    LineCutter cutter;
    std::unique_ptr<char[]> buffer(new char[readSize]);
    auto handOver = [this](std::string_view line, LineEnd end) {
        return !stopRequested && (sink == nullptr || sink->handleLine(line, end));
    };
    bool goOn = true;
    while (goOn && !stopRequested) {
        platform::Handle source = handle;
        if (source == platform::noHandle) break;
        platform::ReadOutcome outcome = reading.read(source, buffer.get(), readSize);
        if (outcome.kind == platform::ReadOutcome::data) {
            std::string_view read(buffer.get(), outcome.size);
            // The line an earlier read began is finished first, so the sink may take the
            // whole lines after it as they are.
            if (cutter.pendingSize() != 0) {
                std::size_t begun = std::min(read.find('\n'), read.size() - 1) + 1;
                goOn = cutter.feed(read.substr(0, begun), handOver);
                read.remove_prefix(begun);
            }
            if (goOn && sink != nullptr && !stopRequested) {
                read.remove_prefix(sink->beginRead(read));
            }
            goOn = goOn && cutter.feed(read, handOver);
            if (sink != nullptr) sink->endOfBatch();
            continue;
        }
        // A failed read would most likely fail again at once: it ends the side like the
        // end of its input does, rather than spin. The last line counts even when the
        // side left without ending it; a stop drops it.
        if (outcome.kind != platform::ReadOutcome::cancelled) {
            cutter.finish(handOver);
            if (sink != nullptr) sink->endOfBatch();
        }
        break;
    }
    if (onEnded) onEnded();
    std::lock_guard<std::mutex> hold(endLock);
    threadEnded = true;
    endSignal.notify_all();
}

}  // namespace varimux
