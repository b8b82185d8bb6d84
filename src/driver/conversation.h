#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "diag/debug_console.h"

namespace varimux {

// Where a line of the log stands on the conversation page.
enum class Column {
    client,  // what the client said, and what it was sent
    server,  // what the server said, and what it was sent
    across,  // Varimux's own events, over both columns
    whole,   // a line that is no entry, as it stands, over the whole width
};

// One side's lines answered by the other side's: what the time of a reply of several lines
// went to, told once the reply is over (the side that asked speaks again, or the run ends).
struct Exchange {
    char askedBy = 0;  // the mark of the side that waited
    std::size_t askedLines = 0;
    std::size_t replyLines = 0;
    // From the asking side's last line to the reply's first and to its last line.
    std::uint32_t firstMs = 0;
    std::uint32_t lastMs = 0;
    // Lines that got one line back each, paired in order: how long each waited for its own.
    std::vector<std::uint32_t> pairedMs;
    bool operator==(const Exchange&) const = default;
};

struct PlacedLine {
    // The "Starting server: " entry every run writes first; a restart's does not begin one.
    bool beginsRun = false;
    std::optional<std::uint32_t> elapsedMs;
    // How long after the line it answers this line came: a side's lines answer the other
    // side's last line before them, so a reply's first and last lines tell how long the
    // other side waited for its start and for its end.
    std::optional<std::uint32_t> answerMs;
    Column column = Column::whole;
    Colour colour = Colour::plain;
    // The entry's mark, its blank and its text; a line that is no entry whole. A view
    // into the line placed.
    std::string_view text;
    // The reply this line ends, told before the line.
    std::optional<Exchange> ended;
};

// Reads a log as a conversation, line by line from its start. A line a side said (">"
// from the client, "<" from the server) answers the other side's last line before it, in
// the same run; what Varimux sent goes to the column of the side that got it ("}" to the
// server, "{" to the client), and an answer of its own ("=") to the side whose line it
// answers. Colours are the debug console's.
class Conversation {
  public:
    PlacedLine place(std::string_view line);
    // The reply still open at the end of the page, when it has a story to tell.
    std::optional<Exchange> finish();

  private:
    // A side's consecutive lines, the times of the first few of them kept.
    struct Turn {
        char mark = 0;
        std::size_t lines = 0;
        std::vector<std::uint32_t> times;
        std::uint32_t lastMs = 0;
    };
    void say(char mark, std::uint32_t elapsedMs, PlacedLine& placed);
    std::optional<Exchange> endedReply() const;

    // The turn the current one answers, and the current one.
    std::optional<Turn> asking;
    std::optional<Turn> current;
    // The latest stamp of this run.
    std::optional<std::uint32_t> latestMs;
};

}  // namespace varimux
