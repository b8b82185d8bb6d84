#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plain_rules.h"
#include "rules/rule_application.h"

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool stringTagsPresent = input.ConsumeBool();
    const bool sealed = input.ConsumeBool();
    const int ruleCount = input.ConsumeIntegralInRange(0, 32);

    varimux::TranslationTable table;
    for (int i = 0; i < ruleCount; ++i) {
        std::string key = input.ConsumeRandomLengthString(32);
        table.add(std::move(key), input.ConsumeRandomLengthString(32));
    }
    // The unsealed table takes the path that builds an index for one call.
    if (sealed) table.seal();
    const std::string line = input.ConsumeRandomLengthString(512);
    if (!resultStaysSmall(table, line.size())) return 0;

    std::string expected = line;
    std::string actual = line;
    const varimux::RuleResult plain =
        varimux::testing::applyRulesPlain(table, expected, stringTagsPresent);
    const varimux::RuleResult indexed = varimux::applyRules(table, actual, stringTagsPresent);
    if (actual != expected || indexed.dropped != plain.dropped ||
        indexed.expandTags != plain.expandTags) {
        std::abort();
    }
    if (indexed.expandTags) varimux::expandStringTags(actual, line);
    return 0;
}
