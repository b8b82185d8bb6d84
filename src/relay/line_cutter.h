#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace varimux {

// Cuts a byte stream, chunk by chunk, into lines: LF ends a line, CR is dropped wherever
// it stands, every other byte (NUL included) belongs to the line. Bytes after the last
// LF wait for the next chunk.
class LineCutter {
  public:
    // Calls onLine for each complete line; when onLine returns false the rest of the
    // chunk is dropped like an unfinished line and feed returns false.
    template <typename OnLine>
    bool feed(std::string_view chunk, OnLine&& onLine) {
        while (!chunk.empty()) {
            const void* found = std::memchr(chunk.data(), '\n', chunk.size());
            if (found == nullptr) {
                appendWithoutCR(chunk);
                return true;
            }
            std::size_t end = static_cast<const char*>(found) - chunk.data();
            std::string_view piece = chunk.substr(0, end);
            chunk.remove_prefix(end + 1);
            bool goOn;
            // The common case, a whole line without CR inside one chunk, is not copied.
            if (pending.empty() && piece.find('\r') == std::string_view::npos) {
                goOn = onLine(piece);
            } else {
                appendWithoutCR(piece);
                goOn = onLine(std::string_view(pending));
                pending.clear();
            }
            if (!goOn) return false;
        }
        return true;
    }

    // Bytes of a line that has not ended yet.
    std::size_t pendingSize() const { return pending.size(); }

  private:
    void appendWithoutCR(std::string_view bytes) {
        for (std::size_t cr; (cr = bytes.find('\r')) != std::string_view::npos;) {
            pending.append(bytes.substr(0, cr));
            bytes.remove_prefix(cr + 1);
        }
        pending.append(bytes);
    }

    std::string pending;
};

}  // namespace varimux
