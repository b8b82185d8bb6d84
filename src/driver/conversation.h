#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "diag/debug_console.h"

namespace varimux {

// Where a line of the log stands on the conversation page.
enum class Column {
    client,  // what the client said, and what it was sent
    server,  // what the server said, and what it was sent
    across,  // Varimux's own events, over both columns
    whole,   // a line that is no entry, as it stands, over the whole width
};

struct PlacedLine {
    // The "Starting server: " entry every run writes first; a restart's does not begin one.
    bool beginsRun = false;
    std::optional<std::uint32_t> elapsedMs;
    // How long after the other side's last line this side spoke: the time the line it
    // answers waited for it.
    std::optional<std::uint32_t> answerMs;
    Column column = Column::whole;
    Colour colour = Colour::plain;
    // The entry's mark, its blank and its text; a line that is no entry whole. A view
    // into the line placed.
    std::string_view text;
};

// Reads a log as a conversation, line by line from its start. A line a side said (">"
// from the client, "<" from the server) answers the other side's last line before it, in
// the same run; what Varimux sent goes to the column of the side that got it ("}" to the
// server, "{" to the client), and an answer of its own ("=") to the side whose line it
// answers. Colours are the debug console's.
class Conversation {
  public:
    PlacedLine place(std::string_view line);

  private:
    struct Spoken {
        char mark;
        std::uint32_t elapsedMs;
    };
    // The last line a side said in this run.
    std::optional<Spoken> lastSpoken;
    // The latest stamp of this run.
    std::optional<std::uint32_t> latestMs;
};

}  // namespace varimux
