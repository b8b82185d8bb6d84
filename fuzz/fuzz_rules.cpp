#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "plain_rules.h"
#include "rules/key_matcher.h"
#include "rules/key_scanner.h"
#include "rules/rule_application.h"

namespace {

using varimux::testing::marksOf;

// Rules can multiply a line's length; inputs whose result could pass this bound are
// skipped, as the plain algorithm would spend its time copying instead of searching.
constexpr double lengthBound = 4096;

bool resultStaysSmall(const varimux::TranslationTable& table, std::size_t lineLength) {
    double bound = static_cast<double>(lineLength);
    for (const auto& [key, replacement] : table) {
        if (key.empty()) continue;
        const double growth = static_cast<double>(replacement.size()) / key.size();
        bound = std::max(bound * std::max(1.0, growth), static_cast<double>(replacement.size()));
        if (bound > lengthBound) return false;
    }
    return true;
}

// Both scan engines and the walk over sparse edges against plain search, on the line as it
// came; the sparse walk must pick the same rules as the dense table.
void checkScanners(const varimux::TranslationTable& table, std::string_view line) {
    const std::size_t expected = varimux::testing::plainFirstKeyEnd(table, line);
    const varimux::KeyMatcher sparse(table, 0);
    if (sparse.firstKeyEnd(line) != expected) std::abort();
    if (table.matcher()->firstKeyEnd(line) != expected) std::abort();
    for (std::size_t from = 0; from <= sparse.ruleCount(); ++from) {
        if (sparse.firstOccurringRule(line, from) !=
            table.matcher()->firstOccurringRule(line, from)) {
            std::abort();
        }
    }
    // The sealed table's own scanner is Hyperscan's where the build has it; compiling a
    // database is most of an input's time, so it is not compiled twice.
    const varimux::KeyScanner automaton(*table.matcher());
    for (const varimux::KeyScanner* scanner : {table.scanner(), &automaton}) {
        if (scanner->holdsKey(line) != (expected != std::string_view::npos)) std::abort();
        if (scanner->provesKeyless(line) && expected != std::string_view::npos) std::abort();
    }
}

}  // namespace

// Every rule path byte for byte, and which bytes the rules wrote: the plain algorithm, the
// automaton alone (an unsealed table) and the key scanner before the automaton (a sealed
// table).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool stringTagsPresent = input.ConsumeBool();
    const int ruleCount = input.ConsumeIntegralInRange(0, 32);

    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < ruleCount; ++i) {
        std::string key = input.ConsumeRandomLengthString(32);
        pairs.emplace_back(std::move(key), input.ConsumeRandomLengthString(32));
    }
    varimux::TranslationTable sealed;
    varimux::TranslationTable unsealed;
    for (const auto& [key, replacement] : pairs) {
        sealed.add(key, replacement);
        unsealed.add(key, replacement);
    }
    sealed.seal(varimux::testing::hyperscanWherever());
    const std::string line = input.ConsumeRandomLengthString(512);
    checkScanners(sealed, line);
    if (!resultStaysSmall(sealed, line.size())) return 0;

    std::string expected = line;
    varimux::testing::ByteMarks expectedWritten;
    const varimux::RuleResult plain = varimux::testing::applyRulesPlainMarked(
        sealed, expected, stringTagsPresent, &expectedWritten);
    for (const varimux::TranslationTable* table : {&sealed, &unsealed}) {
        std::string actual = line;
        varimux::RuleWritten written;
        const varimux::RuleResult result = varimux::applyRules(
            *table, actual, stringTagsPresent, varimux::defaultMaxTextSize, nullptr, &written);
        if (actual != expected || result.dropped != plain.dropped ||
            result.expandTags != plain.expandTags) {
            std::abort();
        }
        if (!result.dropped && marksOf(written, actual.size()) != expectedWritten) std::abort();
        if (result.expandTags) {
            // The tags' values are the peer's: what they bring in is never marked.
            std::string untracked = actual;
            varimux::expandStringTags(untracked, line);
            if (!varimux::expandStringTags(actual, line, varimux::defaultMaxTextSize, &written) ||
                actual != untracked)
                std::abort();
            const auto marks = marksOf(written, actual.size());
            const auto marked = [](const varimux::testing::ByteMarks& marks) {
                return marks.size() -
                       static_cast<std::size_t>(std::count(marks.begin(), marks.end(), 0));
            };
            if (!marks || marked(*marks) > marked(expectedWritten)) std::abort();
        }
    }
    return 0;
}
