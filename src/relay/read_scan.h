#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "rules/translation_table.h"

namespace varimux {

// Whether keys may occur in a line: a scan can prove they do not.
struct KeyHints {
    bool rules = true;
    bool answers = true;
};

// What one scan of a whole read tells of each of its whole lines: which may hold a key of
// the rules or of the answers, and which lose bytes when cut (a CR dropped, a NUL that
// ends the text). Every other line goes on exactly as it came, whatever the rules.
class ReadScan {
  public:
    // A read, or its rest after a line an earlier read began.
    void begin(const TranslationTable& rules, const TranslationTable& answers,
               std::string_view read);
    void end();
    // From `at`, the start of a line of the read: the bytes of the run of whole lines that
    // hold no key and lose no byte. The run ends where a line that may starts, or after
    // the read's last LF.
    std::size_t plainLinesFrom(std::size_t at) const;
    // For a line the cutter hands over: marks of the read for one cut from it, and a scan
    // of its own for one that is not (begun in an earlier read, or copied without CRs).
    KeyHints forLine(std::string_view line) const;

  private:
    // Whether the line ending at `lineEnd` is marked; lines are asked in order.
    static bool marked(const std::vector<std::size_t>& lineEnds, std::size_t& cursor,
                       std::size_t lineEnd);

    const TranslationTable* rules = nullptr;
    const TranslationTable* answers = nullptr;
    std::string_view read;
    // The offsets of the LFs that end marked lines, in order.
    std::vector<std::size_t> ruleLines;
    std::vector<std::size_t> answerLines;
    std::vector<std::size_t> changedLines;
    std::vector<std::size_t> anyMark;  // the three together
    // A table that is not sealed has no scanner: any line may hold its keys.
    bool everyLineRules = false;
    bool everyLineAnswers = false;
    mutable std::size_t ruleCursor = 0;
    mutable std::size_t answerCursor = 0;
    mutable std::size_t markCursor = 0;
};

}  // namespace varimux
