/*
 * Tests actionWord, which splits a line into its first word and the text after it. The table
 * checks when a word is found, that the arguments keep their leading blank, and when wholeLine is
 * set. The second test checks the overload that takes the line's offset and a RuleWritten record,
 * where found() holds only when one added span covers the whole word.
 */
#include "rules/action_word.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace varimux {
namespace {

// One line, with the word, arguments and wholeLine flag that actionWord must return for it.
struct WordCase {
    std::string line;
    std::string word;
    std::string arguments;
    bool wholeLine;

    // Failures show the line, quoted and escaped, instead of every field.
    friend void PrintTo(const WordCase& c, std::ostream* os) {
        *os << ::testing::PrintToString(c.line);
    }
};

class ActionWordTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(ActionWordTest, FindsTheLinesFirstWordAndWhatFollowsIt) {
    const ActionWord found = actionWord(GetParam().line);
    EXPECT_EQ(found.word, GetParam().word);
    EXPECT_EQ(found.arguments, GetParam().arguments);
    EXPECT_EQ(found.wholeLine, GetParam().wholeLine);
}

// "<stop>" alone sets wholeLine, while " <stop>" does not, though its word and arguments are the
// same; a line whose first word is x gives no word at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionWordTest,
    ::testing::Values(WordCase{"<readfile> menu.txt", "<readfile>", " menu.txt", false},
                      // The arguments are what follows the word, wherever the word stands.
                      WordCase{"  <readfile> ok.txt", "<readfile>", " ok.txt", false},
                      WordCase{"\t<READFILE>\tmy file.txt", "<READFILE>", "\tmy file.txt", false},
                      WordCase{"<stop>", "<stop>", "", true},
                      WordCase{" <stop>", "<stop>", "", false},
                      WordCase{"<stop> now", "<stop>", " now", false},
                      WordCase{"<readfile>x", "<readfile>x", "", true},
                      WordCase{"x <readfile> a", "", "", false}, WordCase{"", "", "", false},
                      WordCase{"  ", "", "", false}));

// Only a word that one replacement wrote whole asks for anything.
TEST(ActionWordTest, TheWordMustBeOneReplacementsWriting) {
    // Each case lists spans passed to RuleWritten.add, as begin and end offsets into the whole
    // text, and whether the word counts.
    struct Case {
        const char* why;
        std::vector<std::pair<std::size_t, std::size_t>> replacements;  // spans, one each
        bool found;
    };
    // The line "<stop> now" stands at offset 4 of its text.
    for (const Case& c : {Case{"one replacement wrote the word", {{4, 10}}, true},
                          Case{"one wrote it and more", {{0, 14}}, true},
                          Case{"the peer wrote it", {{0, 4}}, false},
                          Case{"a rule wrote part of it", {{4, 7}}, false},
                          Case{"two rules wrote it side by side", {{4, 5}, {5, 10}}, false}}) {
        RuleWritten written;
        for (const auto& [begin, end] : c.replacements)
            written.add(begin, end);
        // "<stop>" occupies bytes 4 to 10 of this text, so span {4,10} covers it exactly, while
        // {4,7} covers only "<st".
        const std::string text = "ask\n<stop> now";
        // The offset 4 tells actionWord where the line sits, so the spans are compared against
        // offsets into the whole text.
        EXPECT_EQ(actionWord(std::string_view(text).substr(4), 4, written).found(), c.found)
            << c.why;
    }
}

}  // namespace
}  // namespace varimux
