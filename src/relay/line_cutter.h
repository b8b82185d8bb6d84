#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace varimux {

// How a line that the cutter hands over came to its end.
enum class LineEnd {
    lineFeed,
    limit,       // maxLineLength bytes without an LF: the line goes on in the next one
    endOfInput,  // the input ended after it, without an LF
    // Not the cutter's: the bytes so far of a line that has not ended, handed over after
    // the side paused (a prompt). The whole line follows once it ends.
    paused,
};

// The longest line handed over whole, and so the longest the rules work on: a longer one
// goes on untranslated in pieces of this size, and a peer that never sends an LF cannot
// take all memory. A translation may grow to MaxTextSize, which is no line's bound.
inline constexpr std::size_t maxLineLength = std::size_t(1) << 20;

// One step through a read: bytes of whole lines a sink takes as they are, then bytes to be
// cut into lines; npos cuts the rest.
struct ReadStep {
    std::size_t asIs = 0;
    std::size_t toCut = std::string_view::npos;
};

// Cuts a byte stream, chunk by chunk, into lines: LF ends a line, CR is dropped wherever
// it stands, every other byte (NUL included) belongs to the line. Bytes after the last
// LF wait for the next chunk or for finish; a line longer than the limit is handed over
// in pieces of the limit.
class LineCutter {
  public:
    explicit LineCutter(std::size_t limit = maxLineLength) : limit(limit) {}

    // Calls onLine(line, LineEnd) for each line; when onLine returns false the rest of
    // the chunk is dropped like an unfinished line and feed returns false.
    template <typename OnLine>
    bool feed(std::string_view chunk, OnLine&& onLine) {
        while (!chunk.empty()) {
            const void* found = std::memchr(chunk.data(), '\n', chunk.size());
            if (found == nullptr) return append(chunk, onLine);
            std::size_t end = static_cast<const char*>(found) - chunk.data();
            std::string_view piece = chunk.substr(0, end);
            chunk.remove_prefix(end + 1);
            bool goOn;
            // The common case, a whole line without CR inside one chunk, is not copied.
            if (pending.empty() && piece.size() <= limit &&
                piece.find('\r') == std::string_view::npos) {
                goOn = onLine(piece, LineEnd::lineFeed);
            } else {
                goOn = append(piece, onLine) && takePending(LineEnd::lineFeed, onLine);
            }
            if (!goOn) {
                pending.clear();
                return false;
            }
        }
        return true;
    }

    // Like feed, but a sink may take runs of whole lines as they are: once the line an
    // earlier chunk began is finished, plan(rest, at) gives the step from offset `at` of
    // the rest: how many bytes it takes as they are (none, or whole lines up to an LF),
    // then how many are cut; it is asked again after them until the rest is used up.
    template <typename Plan, typename OnLine>
    bool feed(std::string_view chunk, Plan&& plan, OnLine&& onLine) {
        if (!pending.empty()) {
            std::size_t begun = std::min(chunk.find('\n'), chunk.size() - 1) + 1;
            if (!feed(chunk.substr(0, begun), onLine)) return false;
            chunk.remove_prefix(begun);
        }
        for (std::size_t at = 0; at < chunk.size();) {
            const ReadStep step = plan(chunk, at);
            at += step.asIs;
            // A step that takes nothing cuts the rest, so the loop always moves on.
            const std::string_view cut =
                chunk.substr(at, step.asIs == 0 && step.toCut == 0 ? chunk.size() : step.toCut);
            if (!feed(cut, onLine)) return false;
            at += cut.size();
        }
        return true;
    }

    // The input has ended: hands over the unfinished line, if it holds a byte.
    template <typename OnLine>
    void finish(OnLine&& onLine) {
        if (!pending.empty()) takePending(LineEnd::endOfInput, onLine);
    }

    // The bytes of a line that has not ended yet, without its CRs.
    std::string_view unfinishedLine() const { return pending; }

  private:
    // Adds bytes to the unfinished line without its CRs; a line that would grow past the
    // limit is handed over first, so the next byte begins the next piece.
    template <typename OnLine>
    bool append(std::string_view bytes, OnLine& onLine) {
        while (!bytes.empty()) {
            std::size_t cr = bytes.find('\r');
            std::string_view run = bytes.substr(0, cr);
            bytes.remove_prefix(cr == std::string_view::npos ? bytes.size() : cr + 1);
            while (!run.empty()) {
                if (pending.size() == limit && !takePending(LineEnd::limit, onLine)) return false;
                std::size_t taken = std::min(run.size(), limit - pending.size());
                pending.append(run.substr(0, taken));
                run.remove_prefix(taken);
            }
        }
        return true;
    }

    template <typename OnLine>
    bool takePending(LineEnd end, OnLine& onLine) {
        bool goOn = onLine(std::string_view(pending), end);
        pending.clear();
        return goOn;
    }

    std::size_t limit;
    std::string pending;
};

}  // namespace varimux
