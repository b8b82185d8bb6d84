#include "diag/log.h"

#include <algorithm>

#include "platform/files.h"
#include "rules/text_utils.h"

namespace varimux {

namespace {

// How long a stamp is shared (see addLogEntry): a few microseconds of relaying.
constexpr unsigned entriesPerStamp = 32;
// A text this long takes a while to read and decide: its entry reads the clock anew.
constexpr std::size_t longText = 4096;

}  // namespace

Log::Log(TickSource ticks) : clock(ticks) {
    clock.reset();
}

std::error_code Log::open(const std::string& name) {
    std::string trimmed = trim(name);
    if (trimmed.empty()) {
        return std::make_error_code(std::errc::no_such_file_or_directory);
    }
    writer.reset();
    platform::OpenedFile opened = platform::openForAppendShared(trimmed);
    if (opened.handle) writer.emplace(std::move(opened.handle), trimmed, logQueueBound, clock);
    return opened.error;
}

void Log::startClock() {
    clock.start();
}

void Log::writeLogEntry(char mark, std::string_view text) {
    if (!isOpen()) return;
    // Events are few: each goes to the file at once, after whatever was queued before it.
    std::string entry = formatLogEntry(mark, text, clock.elapsed());
    writer->hand(entry);
    writer->flush();
}

void Log::addLogEntry(LogBatch& batch, char mark, std::string_view text) const {
    if (!isOpen()) return;
    // The lines of one read arrive within the same millisecond or nearly, so they share one
    // reading of the clock. It stays true because the clock is read anew for the first entry
    // of a batch (a thread writes its batch before it waits for an output or a read, so no
    // batch spans a wait), for every 32nd entry (a few microseconds of relaying), for an
    // event (which may follow slow work: a file read, an action) and for a long text.
    if (batch.bytes.empty() || batch.entriesOnStamp >= entriesPerStamp || mark == eventMark ||
        text.size() >= longText) {
        batch.stamp = LogStamp(clock.elapsed());
        batch.entriesOnStamp = 0;
    }
    ++batch.entriesOnStamp;
    appendLogEntry(batch.bytes, batch.stamp, mark, text);
}

void Log::addLineEntries(LogBatch& batch, std::string_view lines, std::string_view marks) const {
    if (!isOpen()) return;
    batch.stamp = LogStamp(clock.elapsed());
    batch.entriesOnStamp = 0;
    appendLineEntries(batch.bytes, batch.stamp, marks, lines);
}

void Log::addHeldBackEntry(LogBatch& batch, char mark, std::string_view text) const {
    if (!isOpen()) return;
    const std::size_t start = batch.bytes.size();
    addLogEntry(batch, mark, text);
    batch.heldBackEntries.push_back({start, start + batch.stamp.text().size(), batch.bytes.size()});
}

void Log::writeBatch(LogBatch& batch) {
    batch.heldBackEntries.clear();
    if (batch.bytes.empty()) return;
    if (isOpen()) writer->hand(batch.bytes);
    batch.bytes.clear();
}

void Log::writeBatchHoldingBack(LogBatch& batch, HeldBackEntries& heldBack) {
    // The other entries close up in place.
    std::string& bytes = batch.bytes;
    std::size_t kept = 0;
    std::size_t from = 0;
    for (const LogBatch::Place& entry : batch.heldBackEntries) {
        heldBack.bytes.append(bytes, entry.mark, entry.end - entry.mark);
        kept = std::copy(bytes.begin() + from, bytes.begin() + entry.start, bytes.begin() + kept) -
               bytes.begin();
        from = entry.end;
    }
    kept = std::copy(bytes.begin() + from, bytes.end(), bytes.begin() + kept) - bytes.begin();
    bytes.resize(kept);
    writeBatch(batch);
}

void Log::writeHeldBack(HeldBackEntries& heldBack) {
    if (heldBack.bytes.empty()) return;
    if (isOpen()) {
        const LogStamp stamp(clock.elapsed());
        std::string entries;
        std::string_view held = heldBack.bytes;
        for (std::size_t start = 0, end; start < held.size(); start = end + 1) {
            end = held.find('\n', start);
            entries.append(stamp.text()).append(held.substr(start, end + 1 - start));
        }
        writer->hand(entries);
    }
    // Held back for a while, perhaps a large while: its room is not kept.
    heldBack.bytes = std::string();
}

void Log::flush() {
    if (isOpen()) writer->flush();
}

}  // namespace varimux
