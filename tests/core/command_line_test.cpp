/*
 * Tests parseCommandLine and splitArguments against tables of cases. locateKnown stands for the
 * file system: only four names count as programs, and the parse is expected to try prefixes of the
 * command line that end at a blank, longest first. The first prefix found becomes the program's
 * located path, and the rest of the line is split into arguments. A separate test records the
 * order in which candidates are asked for.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace varimux::platform {
namespace {

using Words = std::vector<std::string>;

// Stands for the file system: these names are programs, found under /located/.
std::string locateKnown(const std::string& name) {
    // Both "my prog" and "my" are known, so LongestPrefixWins and ShorterPrefix show which of two
    // found prefixes is taken; an empty result means not found.
    static const std::set<std::string> known = {"my prog", "my", "prog", "/bin/tool"};
    return known.count(name) ? "/located/" + name : std::string();
}

// An empty program means the parse must find nothing, and then the arguments are not checked.
struct ParseCase {
    const char* name;
    std::string commandLine;
    std::string program;  // empty: nothing is found
    Words arguments;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class ParseCommandLine : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLine, FindsTheProgramAndSplitsTheRest) {
    const ParseCase& c = GetParam();
    std::optional<ParsedCommandLine> parsed = parseCommandLine(c.commandLine, locateKnown);
    if (c.program.empty()) {
        EXPECT_FALSE(parsed.has_value());
        return;
    }
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->program, c.program);
    // The first argument is the program as written on the line, not the located path.
    EXPECT_EQ(parsed->arguments, c.arguments);
}

// PrefixEndsOnlyAtABlank shows that "prog" inside "progx" is not tried. QuotedProgramIsTakenWhole
// shows that a quoted first word is not cut back to a shorter candidate. SlashPath keeps the
// locator's own joining, hence the double slash.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseCommandLine,
    ::testing::Values(
        ParseCase{"LongestPrefixWins", "my prog -x", "/located/my prog", {"my prog", "-x"}},
        ParseCase{"WholeLineIsTheProgram", "my prog", "/located/my prog", {"my prog"}},
        ParseCase{"ShorterPrefix", "my other -x", "/located/my", {"my", "other", "-x"}},
        ParseCase{"TabBeforeArguments", "my prog\t-x", "/located/my prog", {"my prog", "-x"}},
        ParseCase{"PrefixEndsOnlyAtABlank", "progx a", "", {}},
        ParseCase{"SlashPath", "/bin/tool a", "/located//bin/tool", {"/bin/tool", "a"}},
        ParseCase{"QuotedArgument", "prog a \"b c\" d", "/located/prog", {"prog", "a", "b c", "d"}},
        ParseCase{
            "EscapedQuote", "prog say \\\"hi\\\"", "/located/prog", {"prog", "say", "\"hi\""}},
        ParseCase{"QuotedProgram",
                  "\"my prog\" -x \"y z\"",
                  "/located/my prog",
                  {"my prog", "-x", "y z"}},
        ParseCase{"QuotedUnknownProgram", "\"my\" prog", "/located/my", {"my", "prog"}},
        ParseCase{"QuotedProgramIsTakenWhole", "\"my prog -x\"", "", {}},
        ParseCase{"BlanksAround", "  prog  a  ", "/located/prog", {"prog", "a"}},
        ParseCase{"NothingFound", "nothing here", "", {}}, ParseCase{"Empty", "", "", {}},
        ParseCase{"BlanksOnly", " \t ", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The locator here finds nothing, so every candidate is asked for. The double blank in "a b  c"
// yields the candidate "a b" without trailing blanks, never "a b ".
TEST(ParseCommandLine, AsksForTheLongestCandidatesFirst) {
    std::vector<std::string> asked;
    parseCommandLine("a b  c", [&](const std::string& name) {
        asked.push_back(name);
        return std::string();
    });
    EXPECT_EQ(asked, (Words{"a b  c", "a b", "a"}));
}

struct SplitCase {
    const char* name;
    std::string text;
    Words expected;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

class SplitArguments : public ::testing::TestWithParam<SplitCase> {};

// As the cases show, quotes join their text to the word around them, "" gives an empty word, a
// backslash escapes only a quote, and an unclosed quote runs to the end.
TEST_P(SplitArguments, SplitsAtBlanksOutsideQuotes) {
    EXPECT_EQ(splitArguments(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitArguments,
    ::testing::Values(SplitCase{"Empty", "", {}}, SplitCase{"BlanksOnly", " \t ", {}},
                      SplitCase{"Two", "a b", {"a", "b"}},
                      SplitCase{"BlanksAndTabs", " a\t b ", {"a", "b"}},
                      SplitCase{"Quoted", "\"a b\" c", {"a b", "c"}},
                      SplitCase{"QuotesInsideAWord", "x\"a b\"y", {"xa by"}},
                      SplitCase{"EmptyQuotes", "\"\" a", {"", "a"}},
                      SplitCase{"EscapedQuote", "a\\\"b", {"a\"b"}},
                      SplitCase{"EscapedQuoteInQuotes", "\"a\\\" b\" c", {"a\" b", "c"}},
                      SplitCase{"OtherBackslashKept", "a\\b \\\\", {"a\\b", "\\\\"}},
                      SplitCase{"UnclosedQuote", "\"a b", {"a b"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varimux::platform
