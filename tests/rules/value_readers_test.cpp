#include "rules/value_readers.h"

#include <gtest/gtest.h>

#include <string>

namespace varimux {
namespace {

using namespace std::string_literals;

struct EscapeCase {
    std::string input;
    std::string expected;  // the bytes before the NUL that ends the decoded text

    // The printed input names the test in ctest's list, so a long run is cut short.
    friend void PrintTo(const EscapeCase& c, std::ostream* os) {
        constexpr std::size_t shown = 16;
        *os << ::testing::PrintToString(c.input.size() > shown ? c.input.substr(0, shown) + "..."
                                                               : c.input);
    }
};

class DecodeEscapesTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(DecodeEscapesTest, DecodesInPlace) {
    std::string buffer = GetParam().input;
    char* data = buffer.data();
    EXPECT_EQ(decodeEscapes(data), data);
    EXPECT_EQ(std::string(data), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    SingleCharacter, DecodeEscapesTest,
    ::testing::Values(EscapeCase{R"(\n\r\t\v\f\b\a)", "\n\r\t\v\f\b\a"},
                      EscapeCase{R"(\\\"\'\?)", "\\\"'?"},
                      EscapeCase{R"(C:\new\tmp\Data)", "C:\new\tmp\\Data"},
                      // A produced byte is never read again.
                      EscapeCase{R"(\\n)", "\\n"}, EscapeCase{R"(\\\n)", "\\\n"},
                      // Only lower case letters are escapes; the rest stays as written.
                      EscapeCase{R"(\N\T\8\9\ x)", R"(\N\T\8\9\ x)"},
                      EscapeCase{R"(end\)", R"(end\)"}, EscapeCase{"", ""}));

INSTANTIATE_TEST_SUITE_P(
    Numeric, DecodeEscapesTest,
    ::testing::Values(EscapeCase{R"(\101)", "A"}, EscapeCase{R"(\1010)", "\x08"},
                      EscapeCase{R"(\18)",
                                 "\x01"
                                 "8"},
                      EscapeCase{R"(\477)", "\x3F"}, EscapeCase{R"(\x41\x4a)", "AJ"},
                      EscapeCase{R"(\x141)", "A"}, EscapeCase{R"(\x4G)", "\x04G"},
                      EscapeCase{R"(\xG)", R"(\xG)"}, EscapeCase{R"(\x)", R"(\x)"},
                      EscapeCase{R"(\x\n)", "\\x\n"},
                      // Runs longer than any integer keep only their value modulo 256.
                      EscapeCase{"\\x" + std::string(200, 'f') + "1", "\xF1"},
                      EscapeCase{"\\" + std::string(300, '7') + "8",
                                 "\xFF"
                                 "8"},
                      // A decoded NUL ends the text.
                      EscapeCase{R"(ab\0cd)", "ab"}, EscapeCase{R"(\x100z)", ""}));

TEST(ParseBoolTest, FollowsTheFirstMatchingRule) {
    struct Case {
        const char* text;
        bool expected;
    };
    for (const Case& c :
         {Case{"", false}, Case{"True", true}, Case{"t", true}, Case{"tomato", true},
          Case{"False", false}, Case{"ON", true}, Case{"on", true}, Case{"On ", false},
          Case{"onward", false}, Case{"off", false}, Case{"1", true}, Case{"9x", true},
          Case{"0", false}, Case{"01", false}, Case{" 1", false},
          // Yes and no as a person writes them; other words of a 'y' stay false.
          Case{"yes", true}, Case{"YES", true}, Case{"y", true}, Case{"Y", true}, Case{"no", false},
          Case{"n", false}, Case{"No", false}, Case{"yess", false}, Case{"yellow", false},
          Case{"nein", false}}) {
        EXPECT_EQ(parseBool(c.text), c.expected) << "text: '" << c.text << "'";
    }
}

TEST(DecodeValueTest, TellsWhenANulEndedTheValue) {
    EXPECT_EQ(decodeValue(R"(a\tb)").text, "a\tb");
    EXPECT_FALSE(decodeValue(R"(a\tb)").endedAtNul);
    const DecodedValue cut = decodeValue(R"(\r\0\n)");
    EXPECT_EQ(cut.text, "\r");
    EXPECT_TRUE(cut.endedAtNul);
    EXPECT_TRUE(decodeValue(R"(\x00)").endedAtNul);
    EXPECT_FALSE(decodeValue(R"(\\0)").endedAtNul);  // an escaped backslash, then a 0
}

}  // namespace
}  // namespace varimux
