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
};

// The longest line handed over: a peer that never sends an LF must not take all memory.
inline constexpr std::size_t maxLineLength = std::size_t(1) << 20;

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

    // Like feed, but a sink may take bytes as they are instead of lines: once the line an
    // earlier chunk began is finished, take(rest) says how many bytes at the start of the
    // rest it took (none, or whole lines up to an LF), and only the others are cut. A rest
    // is offered only when no line in it can pass the limit, so taking one cuts nothing.
    template <typename Take, typename OnLine>
    bool feed(std::string_view chunk, Take&& take, OnLine&& onLine) {
        if (!pending.empty()) {
            std::size_t begun = std::min(chunk.find('\n'), chunk.size() - 1) + 1;
            if (!feed(chunk.substr(0, begun), onLine)) return false;
            chunk.remove_prefix(begun);
        }
        if (!chunk.empty() && chunk.size() <= limit) chunk.remove_prefix(take(chunk));
        return feed(chunk, onLine);
    }

    // The input has ended: hands over the unfinished line, if it holds a byte.
    template <typename OnLine>
    void finish(OnLine&& onLine) {
        if (!pending.empty()) takePending(LineEnd::endOfInput, onLine);
    }

    // The bytes of a line that has not ended yet, without its CRs.
    std::string_view unfinishedLine() const { return pending; }
    std::size_t pendingSize() const { return pending.size(); }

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
