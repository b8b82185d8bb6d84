#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "rules/rule_written.h"

namespace varimux {

// Writes the text that takes another's place, left to right: pieces of the old text, which
// keep their rule-written marks, and new pieces. The caller counts the new size first and
// checks it against its bound, so no byte is spent on a text that would pass it, and the
// room is taken once at its exact size instead of growing (and copying) as it fills.
//
// The room is the calling thread's spare text, which then swaps places with the old text:
// the two buffers take turns, so once they have grown to a line's size, later rules and
// lines allocate nothing.
class TextRebuild {
  public:
    TextRebuild(std::string& text, std::size_t size, RuleWritten* written);
    TextRebuild(const TextRebuild&) = delete;
    TextRebuild& operator=(const TextRebuild&) = delete;

    // The old text's bytes [begin, end), with their marks.
    void keep(std::size_t begin, std::size_t end);
    // New bytes: a rule's words when writtenByRule, else the peer's.
    void add(std::string_view piece, bool writtenByRule);
    // The new text takes the old one's place.
    void finish();

  private:
    std::string& text;
    std::string& room;
    std::optional<RuleWrittenCopier> marks;
};

}  // namespace varimux
