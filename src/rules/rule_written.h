#pragma once

#include <cstddef>
#include <string_view>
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
    void add(std::size_t begin, std::size_t end);
    // True when a rule wrote every byte in [begin, end).
    bool covers(std::size_t begin, std::size_t end) const;
    bool none() const { return spans.empty(); }
    const std::vector<Span>& all() const { return spans; }
    void swap(RuleWritten& other) noexcept { spans.swap(other.spans); }

  private:
    std::vector<Span> spans;
};

// Carries the marks of a text into the text being built from it, piece by piece, left to
// right: each piece of the old text keeps its marks at its new place.
class RuleWrittenCopier {
  public:
    RuleWrittenCopier(const RuleWritten& from, RuleWritten& to) : from(from.all()), to(to) {}

    // The old text's bytes [begin, end) now stand at `at` in the new text.
    void copy(std::size_t begin, std::size_t end, std::size_t at);

  private:
    const std::vector<RuleWritten::Span>& from;
    RuleWritten& to;
    std::size_t next = 0;  // the first old span that may still reach a later piece
};

}  // namespace varimux
