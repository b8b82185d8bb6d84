#pragma once

#include <cstddef>

namespace varimux {

// Which way a line goes from its reader to its output. Chosen in one place, routeOf, by
// the reader's read plan and by the line handler alike.
enum class Route {
    passUnchanged,  // its bytes go on as they came, together with its neighbours'
    stream,         // goes on unchanged in parts as it comes: too long to hold, or begun
    decide,         // the decider says what becomes of it
    // An unfinished line waits for its end: the rules could change it, or nothing of it
    // is new since a pause let it go on.
    wait,
    drop,  // an unfinished line a stop cut short, of which nothing went on: no line yet
};

// The one state a reader and its handler share: how far the line being cut has gone on.
struct LineProgress {
    // Bytes of the cutter's unfinished line that went on before it ended (a prompt).
    std::size_t passedOfPending = 0;
    // The line passed the bound the rules can work on: it goes on in parts, untranslated.
    bool overLong = false;
    // A part that went on reached a NUL: the rest of the line's text is dropped, and
    // counted here, the NUL included.
    std::size_t droppedAtNul = 0;

    // Some of the line has gone on already, so the rest must follow it.
    constexpr bool begun() const { return passedOfPending > 0 || overLong; }
};

// What is known of a line, or of a run of whole lines, when its route is chosen; the
// reader knows only whether it ended, and how long it is so far.
struct LineFacts {
    bool overLong = false;   // longer than the bound the rules can work on
    bool paused = false;     // the bytes so far of a line that has not ended, after a pause
    bool stopped = false;    // the bytes so far of a line that has not ended, at a stop
    std::size_t length = 0;  // of a line that has not ended, so far
    // A key of the rules or of the answers may occur in it; for a paused line, the
    // whole line's translation may change what it holds so far (promptMayPass).
    bool mayHoldKey = false;
    bool losesBytes = false;    // the cutter drops a CR in it, or a NUL ends its text early
    bool watched = false;       // the log or the debug console shows it line by line
    bool plainLineEnd = false;  // the output ends a line with the LF it came with
};

// A line nothing can change and nobody watches goes on as it came; one too long goes on
// as it comes, as do a paused line and the rest of a prompt's line that nothing can
// change; every other one is decided, a prompt's line with what went on left out. A stop
// ends a line only where some of it went on already; a pause hands over only what is new.
constexpr Route routeOf(const LineProgress& progress, const LineFacts& line) {
    if (line.stopped && !progress.begun()) return Route::drop;
    if (line.paused && line.length <= progress.passedOfPending) return Route::wait;
    if (progress.overLong || line.overLong) return Route::stream;
    if (line.paused) return line.mayHoldKey ? Route::wait : Route::stream;
    if (progress.passedOfPending > 0) return line.mayHoldKey ? Route::decide : Route::stream;
    if (!line.mayHoldKey && !line.losesBytes && !line.watched && line.plainLineEnd)
        return Route::passUnchanged;
    return Route::decide;
}

}  // namespace varimux
