#include <gtest/gtest.h>

#include <random>
#include <string>

#include "plain_rules.h"
#include "rules/rule_application.h"

namespace varimux {
namespace {

// Small alphabets make keys overlap, nest and reappear inside replacements.
class RandomRules {
  public:
    explicit RandomRules(unsigned seed) : random(seed) {}

    TranslationTable table() {
        TranslationTable table;
        const int count = upTo(14);
        for (int i = 0; i < count; ++i) {
            table.add(text(upTo(3),
                           "ab\xE4"
                           "c"),
                      replacement());
        }
        if (upTo(10) == 0) table.add("", "x");
        table.seal();
        return table;
    }

    std::string line() {
        return text(upTo(16),
                    "ab\xE4"
                    "c<");
    }
    bool flag() { return upTo(1) == 1; }

  private:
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

TEST(DifferentialTest, IndexedRulesMatchThePlainAlgorithm) {
    RandomRules generate(20240611);
    for (int round = 0; round < 4000; ++round) {
        const TranslationTable table = generate.table();
        for (int i = 0; i < 8; ++i) {
            const std::string line = generate.line();
            const bool tags = generate.flag();
            std::string expected = line;
            std::string actual = line;
            const RuleResult plain = testing::applyRulesPlain(table, expected, tags);
            const RuleResult indexed = applyRules(table, actual, tags);
            // Evaluated only when an assertion fails.
            const auto describe = [&] {
                std::string rules;
                for (const auto& [key, replacement] : table) {
                    rules += "[" + key + " -> " + replacement + "] ";
                }
                return rules + "on '" + line + "', tags " + (tags ? "on" : "off");
            };
            ASSERT_EQ(actual, expected) << describe();
            ASSERT_EQ(indexed.dropped, plain.dropped) << describe();
            ASSERT_EQ(indexed.expandTags, plain.expandTags) << describe();
        }
    }
}

}  // namespace
}  // namespace varimux
