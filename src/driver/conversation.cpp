#include "driver/conversation.h"

#include "diag/log.h"
#include "driver/log_entry.h"

namespace varimux {

namespace {

constexpr std::string_view runStart = "Starting server: ";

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
        lastSpoken.reset();
        latestMs.reset();
    }
    if (!latestMs || *latestMs < entry->elapsedMs) latestMs = entry->elapsedMs;
    const bool said = entry->mark == clientMark || entry->mark == serverMark;
    // Entries of two threads may reach the file a little out of their stamps' order; a
    // line stamped before the one it follows answers nothing.
    if (said && lastSpoken && lastSpoken->mark != entry->mark &&
        lastSpoken->elapsedMs <= entry->elapsedMs)
        placed.answerMs = entry->elapsedMs - lastSpoken->elapsedMs;
    placed.column = columnOf(entry->mark, lastSpoken ? lastSpoken->mark : clientMark);
    placed.colour = colourOf(entry->mark);
    if (said) lastSpoken = Spoken{entry->mark, entry->elapsedMs};
    return placed;
}

}  // namespace varimux
