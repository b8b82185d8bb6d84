/*
 * Tests the small text helpers the rules rely on: token picking, two kinds of trimming, atoi-style
 * number reading and ASCII case folding. Each test drives one helper with edge inputs and checks
 * the exact result. The inputs include empty text, out-of-range counts, high bytes and embedded
 * NULs.
 */
#include "rules/text_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace varimux {
namespace {

using namespace std::string_literals;

// n counts tokens from 1, and delimiters is the set that getToken splits on.
struct TokenCase {
    std::string text;
    int n;
    std::string delimiters;
    std::string expected;

    friend void PrintTo(const TokenCase& c, std::ostream* os) {
        *os << ::testing::PrintToString(c.text) << " #" << c.n;
    }
};

class GetTokenTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(GetTokenTest, PicksTheNthToken) {
    const TokenCase& c = GetParam();
    EXPECT_EQ(getToken(c.text, c.n, c.delimiters), c.expected);
}

// A run of delimiters is one gap, and leading ones start no empty token. So an n of 0 or less
// picks the first token, and an n past the last token gives empty text. An empty set makes the
// whole text one token. With only '\n' as the set, a '\r' before it stays in the token.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetTokenTest,
    ::testing::Values(
        TokenCase{"", 1, " ", ""}, TokenCase{" \t\r\n", 1, " \t\r\n", ""},
        TokenCase{" \t\r\n", 2, " \t\r\n", ""}, TokenCase{"  go  north now", 1, " ", "go"},
        TokenCase{"go  north now", 2, " ", "north"}, TokenCase{"go north now ", 3, " ", "now"},
        TokenCase{"go north now", 4, " ", ""}, TokenCase{"go north", 0, " ", "go"},
        TokenCase{"go north", INT_MIN, " ", "go"},
        TokenCase{"one\r\n\n\ntwo\r\nthree", 2, "\n", "two\r"}, TokenCase{"a b", 1, "", "a b"},
        TokenCase{"a b", 2, "", ""},
        // Bytes above 0x7F are ordinary unless the set holds them.
        TokenCase{"\xA0x\xA0y", 2, "\xA0", "y"}, TokenCase{"\xA0x y", 1, " ", "\xA0x"},
        // The NUL that ended a C delimiter set is never a delimiter.
        TokenCase{"a\0b c"s, 1, " \0"s, "a\0b"s}));

// With no set given, space, tab, CR, LF, VT and FF separate tokens, while \x01 stays part of the
// last token.
TEST(GetTokenTest, DefaultDelimitersAreTheSixBlanks) {
    const std::string line = "\v\fa\tb\rc\nd e\x01";
    EXPECT_EQ(getToken(line, 1), "a");
    EXPECT_EQ(getToken(line, 4), "d");
    EXPECT_EQ(getToken(line, 5), "e\x01");
}

// Only those six blanks are removed, so control bytes and NULs at the ends survive.
TEST(TrimTest, RemovesOnlyDefaultDelimiters) {
    EXPECT_EQ(trim(""), "");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(trim("\t go north \r\n"), "go north");
    EXPECT_EQ(trim("\v\fx\v\f"), "x");
    EXPECT_EQ(trim("\x01 x \x01"), "\x01 x \x01");
    EXPECT_EQ(trim("\0 x\0"s), "\0 x\0"s);
}

// trimInPlace strips every byte up to and including blank from both ends. It compares as unsigned,
// so 0x7F and 0xA0 stay. It moves what is left to the start of the buffer and returns the same
// pointer.
TEST(TrimInPlaceTest, StripsEveryByteUpToBlankAndMovesTheRest) {
    struct Case {
        std::string input;
        std::string expected;
    };
    for (const Case& c : {Case{"", ""}, Case{" \t\x01\x1f ", ""}, Case{"\x01 a b \x02\r\n", "a b"},
                          Case{"\x7f a \xa0", "\x7f a \xa0"}, Case{"abc", "abc"}}) {
        std::string buffer = c.input;
        char* data = buffer.data();
        EXPECT_EQ(trimInPlace(data), data);
        EXPECT_EQ(std::string(data), c.expected) << "input: " << c.input;
    }
}

// Leading blanks and one sign are allowed, and reading stops at the first non-digit. Empty text
// gives 0, and numbers past int's range clamp to INT_MAX or INT_MIN.
TEST(ParseWholeNumberTest, ReadsLikeAtoi) {
    struct Case {
        const char* text;
        int expected;
    };
    for (const Case& c : {Case{"", 0}, Case{"3", 3}, Case{"  \t\n-42xyz", -42}, Case{"+7", 7},
                          Case{"+-7", 0}, Case{"- 7", 0}, Case{"x3", 0}, Case{"007", 7},
                          Case{"2147483647", INT_MAX}, Case{"-2147483648", INT_MIN},
                          Case{"2147483648", INT_MAX}, Case{"-99999999999999999999", INT_MIN},
                          Case{"123456789012345678901234567890", INT_MAX}}) {
        EXPECT_EQ(parseWholeNumber(c.text), c.expected) << "text: " << c.text;
    }
}

TEST(EqualsIgnoringCaseTest, FoldsAsciiLettersOnly) {
    EXPECT_TRUE(equalsIgnoringCase("[VariMUX]", "[varimux]"));
    EXPECT_TRUE(equalsIgnoringCase("", ""));
    EXPECT_FALSE(equalsIgnoringCase("abc", "abcd"));
    EXPECT_FALSE(equalsIgnoringCase("[", "{"));  // 0x5B and 0x7B differ by the case bit
    EXPECT_FALSE(equalsIgnoringCase("\xC4", "\xE4"));
}

}  // namespace
}  // namespace varimux
