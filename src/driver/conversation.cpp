#include "driver/conversation.h"

#include "diag/log.h"
#include "driver/log_entry.h"

namespace varimux {

namespace {

constexpr std::string_view runStart = "Starting server: ";

// Lines sent ahead of their replies are paired one to one up to this many; a longer turn
// is told by its first and last line, so the page keeps no more of a turn than this.
constexpr std::size_t mostPairedLines = 64;

Column columnOf(char mark, char askedBy) {
    switch (mark) {
        case clientMark:
        case sentToClientMark:
            return Column::client;
        case serverMark:
        case sentToServerMark:
            return Column::server;
        case answerMark:
            return askedBy == serverMark ? Column::server : Column::client;
        default:
            return Column::across;
    }
}

Colour colourOf(char mark) {
    switch (mark) {
        case clientMark:
        case sentToServerMark:
            return serverBoundColour;
        case serverMark:
        case sentToClientMark:
            return clientBoundColour;
        case answerMark:
            return answerColour;
        default:
            return eventColour;
    }
}

// Entries of two threads may reach the file a little out of their stamps' order: a line
// stamped before the one it answers came at once.
std::uint32_t since(std::uint32_t earlierMs, std::uint32_t laterMs) {
    return laterMs >= earlierMs ? laterMs - earlierMs : 0;
}

}  // namespace

PlacedLine Conversation::place(std::string_view line) {
    const std::optional<LogEntry> entry = parseLogEntry(line);
    PlacedLine placed;
    if (!entry) {
        placed.text = line;
        return placed;
    }
    placed.elapsedMs = entry->elapsedMs;
    // The mark and its blank stand just before the text.
    placed.text = line.substr(line.size() - entry->text.size() - 2);
    // Every start of a server says so, a rule's restart too; a run's first start comes with
    // the clock begun again, below the stamps of the run before.
    if (entry->mark == eventMark && entry->text.starts_with(runStart) &&
        (!latestMs || entry->elapsedMs < *latestMs)) {
        placed.beginsRun = true;
        placed.ended = finish();
    }
    if (!latestMs || *latestMs < entry->elapsedMs) latestMs = entry->elapsedMs;
    placed.column = columnOf(entry->mark, current ? current->mark : clientMark);
    placed.colour = colourOf(entry->mark);
    if (entry->mark == clientMark || entry->mark == serverMark)
        say(entry->mark, entry->elapsedMs, placed);
    return placed;
}

void Conversation::say(char mark, std::uint32_t elapsedMs, PlacedLine& placed) {
    if (current && current->mark != mark) {
        placed.ended = endedReply();
        asking = std::move(current);
        current.reset();
    }
    if (!current) current = Turn{mark, 0, {}, elapsedMs};
    ++current->lines;
    if (current->times.size() < mostPairedLines) current->times.push_back(elapsedMs);
    current->lastMs = elapsedMs;
    // A line stamped before the one it answers answers nothing.
    if (asking && asking->lastMs <= elapsedMs) placed.answerMs = elapsedMs - asking->lastMs;
}

std::optional<Exchange> Conversation::endedReply() const {
    // A reply of one line has told its time on its own row.
    if (!asking || !current || current->lines < 2) return std::nullopt;
    Exchange exchange{asking->mark,
                      asking->lines,
                      current->lines,
                      since(asking->lastMs, current->times.front()),
                      since(asking->lastMs, current->lastMs),
                      {}};
    if (asking->lines == current->lines && current->lines <= mostPairedLines) {
        for (std::size_t i = 0; i < current->lines; ++i)
            exchange.pairedMs.push_back(since(asking->times[i], current->times[i]));
    }
    return exchange;
}

std::optional<Exchange> Conversation::finish() {
    std::optional<Exchange> ended = endedReply();
    asking.reset();
    current.reset();
    latestMs.reset();
    return ended;
}

}  // namespace varimux
