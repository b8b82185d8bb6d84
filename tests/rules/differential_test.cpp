#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "plain_rules.h"
#include "rules/key_matcher.h"
#include "rules/key_scanner.h"
#include "rules/rule_application.h"

namespace varimux {
namespace {

using namespace std::string_view_literals;

using Pairs = testing::RulePairs;
using testing::plainFirstKeyEnd;
using testing::tableOf;

// Small alphabets make keys overlap, nest and reappear inside replacements; NUL, a byte
// above 0x7F and regex syntax show that keys are taken byte for byte.
class RandomRules {
  public:
    explicit RandomRules(unsigned seed) : random(seed) {}

    Pairs pairs() {
        Pairs pairs;
        const int count = upTo(14);
        for (int i = 0; i < count; ++i) {
            pairs.emplace_back(text(upTo(3), keyBytes), replacement());
        }
        if (upTo(10) == 0) pairs.emplace_back("", "x");
        return pairs;
    }

    std::string line() { return text(upTo(16), lineBytes); }
    // Many lines, as one read of a reader would hold them; now and then a longer read,
    // which Hyperscan scans in larger strides.
    std::string buffer() { return text(upTo(upTo(9) == 0 ? 4000 : 120), bufferBytes); }
    bool flag() { return upTo(1) == 1; }

  private:
    static constexpr std::string_view keyBytes = "ab\xE4\0c."sv;
    static constexpr std::string_view lineBytes = "ab\xE4\0c.<"sv;
    static constexpr std::string_view bufferBytes = "ab\xE4\0c.\n\n"sv;

    int upTo(int most) { return std::uniform_int_distribution<int>(0, most)(random); }

    std::string text(int length, std::string_view alphabet) {
        std::string result;
        for (int i = 0; i < length; ++i) {
            result += alphabet[upTo(static_cast<int>(alphabet.size()) - 1)];
        }
        return result;
    }

    std::string replacement() {
        std::string result = text(upTo(4), "abc");
        switch (upTo(8)) {
            case 0:
                return result + "<string1>";
            case 1:
                return "<string" + result;
            case 2:
                return "<strin" + result;  // one byte short of the marker
            default:
                return result;
        }
    }

    std::mt19937 random;
};

std::string describe(const TranslationTable& table, std::string_view text) {
    std::string rules;
    for (const auto& [key, replacement] : table) {
        rules += "[" + key + " -> " + replacement + "] ";
    }
    return rules + "on '" + std::string(text) + "'";
}

// Three paths, byte for byte and in which bytes the rules wrote: the plain algorithm; the
// automaton alone, which an unsealed table takes; the scanner's early-out before the
// automaton, which a sealed table takes.
TEST(DifferentialTest, EveryRulePathMatchesThePlainAlgorithm) {
    RandomRules generate(20240611);
    for (int round = 0; round < 4000; ++round) {
        const Pairs pairs = generate.pairs();
        const TranslationTable sealed = tableOf(pairs, true);
        const TranslationTable unsealed = tableOf(pairs, false);
        // The walk over sparse edges, which a table too large for the dense rows takes,
        // must pick the same rules in the same order.
        const KeyMatcher sparse(sealed, 0);
        ASSERT_TRUE(sealed.matcher()->walksDenseTable());
        ASSERT_FALSE(sparse.walksDenseTable());
        for (int i = 0; i < 8; ++i) {
            const std::string line = generate.line();
            const bool tags = generate.flag();
            std::string expected = line;
            testing::ByteMarks expectedWritten;
            const RuleResult plain =
                testing::applyRulesPlainMarked(sealed, expected, tags, &expectedWritten);
            for (std::size_t from = 0; from <= sparse.ruleCount(); ++from) {
                ASSERT_EQ(sparse.firstOccurringRule(line, from),
                          sealed.matcher()->firstOccurringRule(line, from))
                    << describe(sealed, line) << ", from rule " << from;
            }
            for (const TranslationTable* table : {&sealed, &unsealed}) {
                std::string actual = line;
                RuleWritten written;
                const RuleResult result =
                    applyRules(*table, actual, tags, defaultMaxTextSize, nullptr, &written);
                const auto context = [&] {
                    return describe(sealed, line) + ", tags " + (tags ? "on" : "off") +
                           (table == &sealed ? ", sealed" : ", unsealed");
                };
                ASSERT_EQ(actual, expected) << context();
                ASSERT_EQ(result.dropped, plain.dropped) << context();
                ASSERT_EQ(result.expandTags, plain.expandTags) << context();
                if (!result.dropped) {
                    ASSERT_EQ(testing::marksOf(written, actual.size()), expectedWritten)
                        << context();
                }
            }
        }
    }
}

// Whole reads of many lines, scanned by each engine and by the walk over sparse edges,
// against plain search. The automaton is the reference, and the only engine of builds
// without Hyperscan.
TEST(DifferentialTest, BothScanEnginesFindTheKeyThatEndsFirst) {
    RandomRules generate(20261213);
    for (int round = 0; round < 3000; ++round) {
        const TranslationTable table = tableOf(generate.pairs(), true);
        const std::unique_ptr<KeyScanner> hyperscanScanner =
            testing::hyperscanWherever()(*table.matcher());
        const KeyScanner& hyperscan = *hyperscanScanner;
        const KeyScanner automaton(*table.matcher());
        // Hyperscan takes every key, whatever its bytes: a key set it refused would leave
        // the automaton to answer both sides of this test. A table of empty keys has none.
        ASSERT_EQ(hyperscan.engine(),
                  table.matcher()->ruleCount() == 0 || loadedHyperscan() == nullptr
                      ? KeyScanner::Engine::automaton
                      : KeyScanner::Engine::hyperscan)
            << describe(table, "");
        const KeyMatcher sparse(table, 0);
        for (int i = 0; i < 8; ++i) {
            const std::string buffer = generate.buffer();
            const std::size_t expected = plainFirstKeyEnd(table, buffer);
            const bool holds = expected != std::string_view::npos;
            for (const KeyScanner* scanner : {&hyperscan, &automaton}) {
                const auto context = [&] {
                    return describe(table, buffer) +
                           (scanner == &hyperscan ? ", hyperscan preferred" : ", automaton");
                };
                ASSERT_EQ(scanner->holdsKey(buffer), holds) << context();
                const bool proves = scanner->engine() == KeyScanner::Engine::hyperscan && !holds;
                ASSERT_EQ(scanner->provesKeyless(buffer), proves) << context();
            }
            ASSERT_EQ(sparse.firstKeyEnd(buffer), expected)
                << describe(table, buffer) << ", sparse";
        }
    }
}

}  // namespace
}  // namespace varimux
