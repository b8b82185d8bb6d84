#include "rules/rule_application.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "plain_rules.h"

namespace varimux {
namespace {

using namespace std::string_literals;
using Rules = std::vector<std::pair<std::string, std::string>>;

TranslationTable tableOf(const Rules& rules) {
    TranslationTable table;
    for (const auto& [key, replacement] : rules) {
        table.add(key, replacement);
    }
    table.seal(testing::hyperscanWherever());
    return table;
}

struct ApplyCase {
    const char* name;
    Rules rules;
    std::string line;
    std::string expected;
    bool dropped = false;
    bool expandTags = false;
    bool stringTagsPresent = true;

    friend void PrintTo(const ApplyCase& c, std::ostream* os) {
        *os << ::testing::PrintToString(c.line);
    }
};

class ApplyRulesTest : public ::testing::TestWithParam<ApplyCase> {};

// The plain algorithm runs beside the indexed one on every case, so a mistake in the
// expectation and a mistake in the reference cannot hide each other.
TEST_P(ApplyRulesTest, TranslatesTheLine) {
    const ApplyCase& c = GetParam();
    const TranslationTable table = tableOf(c.rules);
    for (const bool indexed : {true, false}) {
        std::string text = c.line;
        const RuleResult result = indexed
                                      ? applyRules(table, text, c.stringTagsPresent)
                                      : testing::applyRulesPlain(table, text, c.stringTagsPresent);
        EXPECT_EQ(text, c.expected) << (indexed ? "indexed" : "plain");
        EXPECT_EQ(result.dropped, c.dropped) << (indexed ? "indexed" : "plain");
        EXPECT_EQ(result.expandTags, c.expandTags) << (indexed ? "indexed" : "plain");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyRulesTest,
    ::testing::Values(
        ApplyCase{"EmptyTable", {}, "cat", "cat"},
        ApplyCase{"NoKeyMatches", {{"dog", "x"}, {"owl", "y"}}, "cat", "cat"},
        ApplyCase{"EmptyLine", {{"dog", ""}}, "", ""},
        ApplyCase{"LaterRuleSeesEarlierResult", {{"cat", "dog"}, {"dog", "emu"}}, "cat", "emu"},
        ApplyCase{"EarlierRuleMissesLaterResult", {{"bird", "ant"}, {"ant", "owl"}}, "bird", "ant"},
        ApplyCase{"InsertedTextNotSearchedAgain", {{"ab", "xaby"}}, "abab", "xabyxaby"},
        ApplyCase{"CaseSensitiveInsideWords", {{"ON", "off"}}, "MONO", "MoffO"},
        ApplyCase{"CaseSensitiveNoMatch", {{"ON", "off"}}, "on", "on"},
        ApplyCase{"PrefixKeyFirst", {{"ab", "1"}, {"abc", "2"}}, "abc", "1c"},
        ApplyCase{"OverlapLeftmostWins", {{"aa", "b"}}, "aaa", "ba"},
        ApplyCase{"KeyBuiltAcrossReplacement", {{"a", "x"}, {"xb", "Y"}}, "ab", "Y"},
        ApplyCase{"HighBytesSortLast", {{"\xE4", "a"}, {"a", "b"}}, "\xE4", "a"},
        ApplyCase{"EmptyReplacementRemovesPart", {{"please ", ""}}, "please go", "go"},
        ApplyCase{"EmptyReplacementOfWholeLine", {{"go", ""}, {"x", "y"}}, "go", "", true},
        ApplyCase{"DroppedOnlyWhenEmptied", {{"ab", ""}}, "abab", "", true},
        ApplyCase{"EmptyKeyNeverMatches", {{"", "x"}, {"a", "b"}}, "a", "b"},
        ApplyCase{"TagRuleTakesWholeText",
                  {{"go", "<string2> <string1>"}},
                  "go north now",
                  "<string2> <string1>",
                  false,
                  true},
        ApplyCase{"TagMarkerFurtherOn",
                  {{"say", "please <string>"}},
                  "say hello",
                  "please <string>",
                  false,
                  true},
        ApplyCase{"TagRuleDiscardsEarlierWork",
                  {{"a", "b"}, {"c", "<string3>"}, {"ring", "RING"}},
                  "a c",
                  "<stRING3>",
                  false,
                  true},
        ApplyCase{"TagRuleOnlyWithFlag",
                  {{"go", "<string1>!"}},
                  "go go",
                  "<string1>! <string1>!",
                  false,
                  false,
                  false},
        ApplyCase{"TagMarkerIsCaseSensitive", {{"go", "<String1>"}}, "go", "<String1>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApplyRulesTest, UnsealedTableGivesTheSameResult) {
    TranslationTable table;
    table.add("cat", "dog");
    table.add("dog", "emu");
    std::string text = "cat";
    EXPECT_FALSE(applyRules(table, text, false).dropped);
    EXPECT_EQ(text, "emu");
}

// Chained doubling rules (A := BB, B := CC, ...) turn one byte into 2^n bytes.
TEST(ApplyRulesTest, ATextThatWouldPassItsBoundIsDropped) {
    TranslationTable table;
    for (char c = 'A'; c < 'Z'; ++c)
        table.add(std::string(1, c), std::string(2, c + 1));
    table.seal(testing::hyperscanWherever());
    struct Case {
        std::size_t bound;
        std::string line;
        bool tooLong;
    };
    for (const Case& c :
         {Case{defaultMaxTextSize, "A", true}, Case{1024, "P", false}, Case{1024, "PP", true},
          Case{4, "X", false}, Case{4, "W", true}, Case{3, "shrink Y", true}}) {
        std::string text = c.line;
        const RuleResult result = applyRules(table, text, false, c.bound);
        EXPECT_EQ(result.tooLong, c.tooLong) << c.line << " within " << c.bound;
        EXPECT_EQ(result.dropped, c.tooLong);
        if (!c.tooLong) {
            EXPECT_EQ(text.size(), std::size_t{1} << ('Z' - c.line[0]));
        }
    }
}

struct TagCase {
    std::string text;
    std::string receivedLine;
    std::string expected;

    friend void PrintTo(const TagCase& c, std::ostream* os) {
        *os << ::testing::PrintToString(c.text) << " with "
            << ::testing::PrintToString(c.receivedLine);
    }
};

class ExpandStringTagsTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(ExpandStringTagsTest, FillsTagsFromTheReceivedLine) {
    std::string text = GetParam().text;
    expandStringTags(text, GetParam().receivedLine);
    EXPECT_EQ(text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandStringTagsTest,
    ::testing::Values(TagCase{"<string2> <string1>", "go north now", "north go"},
                      TagCase{"please <string>", "say hello", "please say hello"},
                      TagCase{"[<string>]", "  a\tb  ", "[  a\tb  ]"},
                      TagCase{"<string3>|<string4>|<string5>|<string9>", "a b c", "c|||"},
                      TagCase{"<STRING1> <string10> <string0> <string1", "a b",
                              "<STRING1> <string10> <string0> <string1"},
                      TagCase{"<string1><string1>\n<string1>", "x", "xx\nx"},
                      // A value is never expanded again: tags in it are the peer's text.
                      // (A later tag in a value was once expanded by that tag's pass.)
                      TagCase{"<string1>", "<string1>", "<string1>"},
                      TagCase{"<string1>", "<string2> b", "<string2>"},
                      TagCase{"<string>", "<string1> b", "<string1> b"},
                      TagCase{"said: <string>", "say <string1> <string2>",
                              "said: say <string1> <string2>"},
                      TagCase{"<string<string1>>", "a", "<stringa>"},
                      TagCase{"<string1>", "a\0b"s, "a"}, TagCase{"no tags", "a", "no tags"}));

// The bound holds for the text the tags make, not for the text they are in.
TEST(ExpandStringTagsTest, ATextThatWouldPassItsBoundIsLeftAsItWas) {
    struct Case {
        std::string text;
        std::size_t bound;
        bool filled;
        std::string expected;
    };
    for (const Case& c :
         {Case{"<string1>", 4, true, "abcd"}, Case{"<string1>", 3, false, ""},
          Case{"[<string>]", 11, true, "[abcd efgh]"}, Case{"[<string>]", 10, false, ""},
          Case{"<string1><string1>", 8, true, "abcdabcd"},
          Case{"<string2><string2><string1>", 7, false, ""},
          // Markers that begin no tag leave a text that already passes
          // the bound past it; a text without markers is not looked at.
          Case{"<stringX>", 9, true, "<stringX>"}, Case{"<stringX>", 8, false, ""},
          Case{"no tags", 3, true, "no tags"}}) {
        std::string text = c.text;
        EXPECT_EQ(expandStringTags(text, "abcd efgh", c.bound), c.filled)
            << c.text << " within " << c.bound;
        EXPECT_EQ(text, c.filled ? c.expected : c.text) << c.text << " within " << c.bound;
    }
}

// Only the rules' words may ask for an action, so the values filled in must not be marked
// as theirs, while the rules' words around them, moved by the values, stay marked.
TEST(ExpandStringTagsTest, TheValuesFilledInAreThePeers) {
    std::string text = "go <string2>, <string1>!";
    RuleWritten written;
    written.add(0, text.size());
    ASSERT_TRUE(expandStringTags(text, "stop north", defaultMaxTextSize, &written));
    ASSERT_EQ(text, "go north, stop!");
    EXPECT_EQ(testing::marksOf(written, text.size()),
              testing::ByteMarks({1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1}));
}

// Each replacement is marked as its own, so an action's word is known to come from one
// rule: pieces that several replacements put side by side stay apart, while the pieces of
// one replacement that a later rule's empty replacement brings together stay one.
TEST(ApplyRulesTest, MarksWhichReplacementWroteEachByte) {
    struct Case {
        testing::RulePairs rules;
        std::string line;
        std::string text;
        testing::ByteMarks marks;
    };
    for (const Case& c :
         {Case{{{"&lt;", "<"}, {"&gt;", ">"}, {"halt", "stop"}},
               "&lt;halt&gt;",
               "<stop>",
               {1, 2, 2, 2, 2, 3}},
          Case{{{"a", "<st"}}, "aa", "<st<st", {1, 1, 1, 2, 2, 2}},
          Case{{{"go", "<stzop>"}, {"z", ""}}, "go!", "<stop>!", {1, 1, 1, 1, 1, 1, 0}}}) {
        const TranslationTable table = testing::tableOf(c.rules, true);
        std::string text = c.line;
        RuleWritten written;
        applyRules(table, text, false, defaultMaxTextSize, nullptr, &written);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(testing::marksOf(written, text.size()), c.marks) << c.line;
    }
}

// A line of tags as long as a peer likes must cost no more than its own size.
TEST(ExpandStringTagsTest, ALineFullOfTagsGrowsOnlyByTheRulesText) {
    std::string line = "say";
    for (int i = 0; i < 30000; ++i)
        line += " <string1> <string>";
    std::string text = "said: <string>";
    expandStringTags(text, line);
    EXPECT_TRUE(text == "said: " + line);
}

}  // namespace
}  // namespace varimux
