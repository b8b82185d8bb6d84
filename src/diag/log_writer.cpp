#include "diag/log_writer.h"

#include "platform/control_signals.h"
#include "platform/io.h"

namespace varimux {

LogWriter::LogWriter(platform::OwnedHandle file, std::size_t bound)
    : file(std::move(file)), bound(bound), writer(&LogWriter::run, this) {
    // The log opens before the control handler is installed; once that is there, no
    // signal meant for it may land on this thread.
    std::unique_lock<std::mutex> hold(lock);
    wrote.wait(hold, [this] { return signalsLeft; });
}

LogWriter::~LogWriter() {
    {
        std::lock_guard<std::mutex> hold(lock);
        ending = true;
    }
    handedOver.notify_one();
    writer.join();
}

void LogWriter::hand(std::string_view bytes) {
    {
        std::unique_lock<std::mutex> hold(lock);
        wrote.wait(hold, [&] {
            const std::size_t held = queued.size() + inWrite;
            return held == 0 || held + bytes.size() <= bound;
        });
        queued.append(bytes);
        handedTotal += bytes.size();
    }
    handedOver.notify_one();
}

void LogWriter::flush() {
    std::unique_lock<std::mutex> hold(lock);
    const std::uint64_t target = handedTotal;
    wrote.wait(hold, [&] { return writtenTotal >= target; });
}

void LogWriter::run() {
    platform::leaveControlSignalsToTheHandler();
    std::string writing;
    std::unique_lock<std::mutex> hold(lock);
    signalsLeft = true;
    wrote.notify_all();
    for (;;) {
        handedOver.wait(hold, [this] { return !queued.empty() || ending; });
        if (queued.empty()) return;
        writing.swap(queued);
        inWrite = writing.size();
        hold.unlock();
        // A log that cannot be written must not hold up the run; its entries are let go.
        platform::writeAll(file.get(), writing);
        hold.lock();
        writtenTotal += inWrite;
        inWrite = 0;
        // An entry past the bound leaves its room behind; the queue keeps no more than it needs.
        if (writing.capacity() > bound) writing = std::string();
        writing.clear();
        wrote.notify_all();
    }
}

}  // namespace varimux
