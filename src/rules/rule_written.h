#pragma once

#include <cstddef>
#include <vector>

namespace varimux {

// Which bytes of a translated text a rule's replacement wrote; every other byte is the
// peer's, carried through unchanged or put in by a string tag. Only the rules' own words
// may ask for an action, so the text's origin has to travel with it.
class RuleWritten {
  public:
    struct Span {
        std::size_t begin;
        std::size_t end;
    };

    // Nothing is rule-written: the text is all the peer's (or a file's).
    void clear() { spans.clear(); }
    // Marks [begin, end) as written; spans are added left to right.
    void add(std::size_t begin, std::size_t end) { addTo(spans, begin, end); }
    // True when a rule wrote every byte in [begin, end).
    bool covers(std::size_t begin, std::size_t end) const;
    bool none() const { return spans.empty(); }
    const std::vector<Span>& all() const { return spans; }

  private:
    friend class RuleWrittenCopier;
    static void addTo(std::vector<Span>& spans, std::size_t begin, std::size_t end);

    std::vector<Span> spans;
    // The marks of a new text while it is built from this one; kept for its room.
    std::vector<Span> rebuilt;
};

// Builds the marks of a new text made from the marked one piece by piece, left to right:
// each piece of the old text keeps its marks at its new place. The new marks replace the
// old ones at finish.
class RuleWrittenCopier {
  public:
    explicit RuleWrittenCopier(RuleWritten& marks) : marks(marks) { marks.rebuilt.clear(); }

    // The old text's bytes [begin, end) now stand at `at` in the new text.
    void copy(std::size_t begin, std::size_t end, std::size_t at);
    // A replacement wrote [begin, end) of the new text.
    void written(std::size_t begin, std::size_t end) {
        RuleWritten::addTo(marks.rebuilt, begin, end);
    }
    void finish() { marks.spans.swap(marks.rebuilt); }

  private:
    RuleWritten& marks;
    std::size_t next = 0;  // the first old span that may still reach a later piece
};

}  // namespace varimux
