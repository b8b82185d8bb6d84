#include "relay/read_scan.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>

#include "rules/byte_search.h"
#include "rules/key_lines.h"
#include "rules/key_scanner.h"

namespace varimux {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Marks the lines of the table's keys; false when the table has no scanner to tell.
bool markKeyLines(const TranslationTable& table, std::string_view read,
                  std::vector<std::size_t>& lineEnds) {
    if (table.empty()) return true;
    const KeyScanner* scanner = table.scanner();
    if (scanner == nullptr) return false;
    scanner->keyLines(read, lineEnds);
    return true;
}

// Marks each line that holds the byte. One memchr for each byte sought beats one pass of
// the portable vector code for both: memchr uses the widest vectors the processor has.
void markLinesHolding(std::string_view read, char byte, std::vector<std::size_t>& lineEnds) {
    for (std::size_t at = 0; at < read.size();) {
        const void* found = std::memchr(read.data() + at, byte, read.size() - at);
        if (found == nullptr) return;
        const std::size_t lineEnd = lineEndAt(read, static_cast<const char*>(found) - read.data());
        lineEnds.push_back(lineEnd);
        at = lineEnd + 1;
    }
}

bool mayHoldKey(const TranslationTable& table, std::string_view text) {
    if (table.empty()) return false;
    const KeyScanner* scanner = table.scanner();
    return scanner == nullptr || scanner->holdsKey(text);
}

}  // namespace

void ReadScan::begin(const TranslationTable& rules, const TranslationTable& answers,
                     std::string_view read) {
    this->rules = &rules;
    this->answers = &answers;
    this->read = read;
    ruleLines.clear();
    answerLines.clear();
    changedLines.clear();
    ruleCursor = answerCursor = markCursor = 0;
    everyLineRules = !markKeyLines(rules, read, ruleLines);
    everyLineAnswers = !markKeyLines(answers, read, answerLines);
    markLinesHolding(read, '\r', changedLines);
    const std::size_t withCr = changedLines.size();
    markLinesHolding(read, '\0', changedLines);
    std::inplace_merge(changedLines.begin(), changedLines.begin() + withCr, changedLines.end());
    anyMark.clear();
    std::merge(ruleLines.begin(), ruleLines.end(), answerLines.begin(), answerLines.end(),
               std::back_inserter(anyMark));
    const std::size_t keyMarks = anyMark.size();
    anyMark.insert(anyMark.end(), changedLines.begin(), changedLines.end());
    std::inplace_merge(anyMark.begin(), anyMark.begin() + keyMarks, anyMark.end());
}

void ReadScan::end() {
    read = {};
}

std::size_t ReadScan::plainLinesFrom(std::size_t at) const {
    if (everyLineRules || everyLineAnswers) return 0;
    while (markCursor < anyMark.size() && anyMark[markCursor] < at)
        ++markCursor;
    // The run stops at the LF before the first marked line, or at the last LF.
    const std::size_t stop = markCursor < anyMark.size() ? anyMark[markCursor] : read.size();
    const std::size_t lastLf = stop <= at ? npos : findLastByte(read.substr(at, stop - at), '\n');
    return lastLf == npos ? 0 : lastLf + 1;
}

bool ReadScan::marked(const std::vector<std::size_t>& lineEnds, std::size_t& cursor,
                      std::size_t lineEnd) {
    while (cursor < lineEnds.size() && lineEnds[cursor] < lineEnd)
        ++cursor;
    return cursor < lineEnds.size() && lineEnds[cursor] == lineEnd;
}

KeyHints ReadScan::forLine(std::string_view line) const {
    std::less_equal<const char*> notAfter;
    const bool inside = !read.empty() && notAfter(read.data(), line.data()) &&
                        notAfter(line.data() + line.size(), read.data() + read.size());
    if (!inside) {
        // A line that lost its CRs is scanned as it will be: a key may span a dropped CR.
        if (rules == nullptr) return {};
        return {.rules = mayHoldKey(*rules, line), .answers = mayHoldKey(*answers, line)};
    }
    const std::size_t lineEnd = line.data() + line.size() - read.data();
    return {.rules = everyLineRules || marked(ruleLines, ruleCursor, lineEnd),
            .answers = everyLineAnswers || marked(answerLines, answerCursor, lineEnd)};
}

}  // namespace varimux
