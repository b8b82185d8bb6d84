#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varimux {

// Which bytes of a translated text a rule's replacement wrote, and which replacement wrote
// each; every other byte is the peer's, carried through unchanged or put in by a string
// tag. Only the rules' own words may ask for an action, so the text's origin has to travel
// with it, and per replacement: pieces of several replacements that end up side by side
// (an unescaped "<", a word, an unescaped ">") are no word any one rule wrote.
class RuleWritten {
  public:
    struct Span {
        std::size_t begin;
        std::size_t end;
        // Tells the replacements apart; unique within one text's marks.
        std::uint32_t replacement;
    };

    // Nothing is rule-written: the text is all the peer's (or a file's).
    void clear() {
        spans.clear();
        replacements = 0;
    }
    // Marks [begin, end) as written by one replacement of its own; spans are added left
    // to right.
    void add(std::size_t begin, std::size_t end) { addTo(spans, begin, end, ++replacements); }
    // True when one replacement wrote every byte in [begin, end).
    bool oneReplacementWrote(std::size_t begin, std::size_t end) const;
    bool none() const { return spans.empty(); }
    const std::vector<Span>& all() const { return spans; }

  private:
    friend class RuleWrittenCopier;
    static void addTo(std::vector<Span>& spans, std::size_t begin, std::size_t end,
                      std::uint32_t replacement);

    std::vector<Span> spans;
    // The marks of a new text while it is built from this one; kept for its room.
    std::vector<Span> rebuilt;
    // The replacements numbered so far; a text that had more than 2^32 of them would have
    // passed any bound on its size long before.
    std::uint32_t replacements = 0;
};

// Builds the marks of a new text made from the marked one piece by piece, left to right:
// each piece of the old text keeps its marks at its new place. The new marks replace the
// old ones at finish.
class RuleWrittenCopier {
  public:
    explicit RuleWrittenCopier(RuleWritten& marks) : marks(marks) { marks.rebuilt.clear(); }

    // The old text's bytes [begin, end) now stand at `at` in the new text.
    void copy(std::size_t begin, std::size_t end, std::size_t at);
    // A replacement of its own wrote [begin, end) of the new text.
    void written(std::size_t begin, std::size_t end) {
        RuleWritten::addTo(marks.rebuilt, begin, end, ++marks.replacements);
    }
    void finish() { marks.spans.swap(marks.rebuilt); }

  private:
    RuleWritten& marks;
    std::size_t next = 0;  // the first old span that may still reach a later piece
};

}  // namespace varimux
