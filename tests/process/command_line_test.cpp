/*
 * Checks how a command line becomes a program and its arguments. parseCommandLine tries ever
 * shorter prefixes, each ending before a blank, through a lookup function, and splits the rest
 * into words. parseServerCommand does the same from either words or text. splitArguments splits at
 * blanks outside quotes. quoteForWindows is checked by reading its output back with a model of
 * CommandLineToArgvW, and quoteForShell is checked against a fixed string. locateKnown stands in
 * for the file system.
 */
#include "process/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace varimux {
namespace {

using Words = std::vector<std::string>;

// Stands for the file system: these names are programs, found under /located/.
std::string locateKnown(const std::string& name) {
    // Both "my prog" and "my" are known, so a line can match at two lengths and the longer one
    // must win; an empty result means not found.
    static const std::set<std::string> known = {"my prog", "my", "prog", "/bin/tool",
                                                "the dir/srv"};
    return known.count(name) ? "/located/" + name : std::string();
}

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
    // An empty expected program means parsing must give nothing, and then the arguments are not
    // compared.
    if (c.program.empty()) {
        EXPECT_FALSE(parsed.has_value());
        return;
    }
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->program, c.program);
    EXPECT_EQ(parsed->arguments, c.arguments);
}

// In ShorterPrefix, "my other -x" and "my other" are not found and "my" is, so the rest splits
// into "other" and "-x". The first argument is the name as written, not the located path.
// PrefixEndsOnlyAtABlank fails because only "progx a" and "progx" are asked.
// QuotedProgramIsTakenWhole fails because a quoted name is looked up whole and never cut back.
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

TEST(ParseCommandLine, AsksForTheLongestCandidatesFirst) {
    std::vector<std::string> asked;
    parseCommandLine("a b  c", [&](const std::string& name) {
        asked.push_back(name);
        return std::string();
    });
    // Cuts fall only where a run of blanks begins, so the double blank gives one candidate, "a b",
    // and nothing is asked twice.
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

TEST_P(SplitArguments, SplitsAtBlanksOutsideQuotes) {
    EXPECT_EQ(splitArguments(GetParam().text), GetParam().expected);
}

// Quotes group words and vanish, even inside a word. A backslash only escapes a quote, so any
// other backslash, doubled or not, stays as written. An unclosed quote runs to the end of the
// text.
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

// Words reach the program as they are, except the words of a path with blanks.
TEST(ParseServerCommand, KeepsTheWordsOfAProgram) {
    // The first word is found as it stands, so every word, including the empty one, the quote and
    // the path with blanks, comes back unchanged.
    const Words tricky = {"prog", "a b", "", "c\"d", "$HOME", "--weights=/p/My Nets/n.pb"};
    std::optional<ParsedCommandLine> parsed =
        parseServerCommand(ServerCommand::fromWords(tricky), locateKnown);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->program, "/located/prog");
    EXPECT_EQ(parsed->arguments, tricky);

    struct Case {
        Words words;
        Words arguments;
    } byText[] = {
        {{"the", "dir/srv", "-x"}, {"the dir/srv", "-x"}},  // the words of a path with blanks
        {{"the dir/srv -x", "a b"}, {"the dir/srv", "-x", "a b"}},  // one word holds the path
        {{"my", "prog", "a b"}, {"my prog", "a b"}},                // the longest program wins
    };
    // When the first word is not a program, the words are joined with blanks and cut back as a
    // line would be, so "the" and "dir/srv" become the known "the dir/srv". A later word that
    // holds a blank, such as "a b", stays whole.
    for (const Case& c : byText) {
        parsed = parseServerCommand(ServerCommand::fromWords(c.words), locateKnown);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->arguments, c.arguments);
    }
    // Text is split as parseCommandLine splits it, so the longest known prefix, "my prog", is the
    // first argument.
    parsed = parseServerCommand(ServerCommand::fromText("my prog -x"), locateKnown);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->arguments, (Words{"my prog", "-x"}));
}

// How CommandLineToArgvW reads a command line's arguments: backslashes are plain except
// in a run before a quote, where a pair stands for one backslash and an odd one makes
// the quote plain.
Words readLikeCommandLineToArgv(std::string_view line) {
    Words words;
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i == line.size()) return words;
        std::string word;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') {
                ++backslashes;
                ++i;
            }
            // Example: one backslash before a quote gives no backslash and a literal quote; two
            // give one backslash, and the quote opens or closes quoting.
            if (i < line.size() && line[i] == '"') {
                word.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    word += '"';
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                word.append(backslashes, '\\');
                // The test is repeated here because the run of backslashes may have reached the
                // end of the line or a blank that ends the word.
                if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')))
                    word += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
}

// These words end in backslashes, hold backslashes before quotes, or hold tabs, blanks and single
// quotes, which are the forms where the read-back rule differs from plain splitting.
const Words trickyWords = {
    "plain", "a b",       "",          "c\"d",      "$HOME",    "--weights=/p/My Nets/n.pb",
    "end\\", "dir\\ x\\", "\\\"q\\\"", "tab\there", "'single'", "C:\\r\\my dir\\server.exe"};

TEST(QuoteForWindows, GivesBackEveryWord) {
    for (const std::string& word : trickyWords) {
        SCOPED_TRACE(word);
        // The word that follows shows that the quoting ends where it should, so a trailing
        // backslash has not swallowed the closing quote or the blank.
        EXPECT_EQ(readLikeCommandLineToArgv(quoteForWindows({word, "next"})),
                  (Words{word, "next"}));
    }
    // A plain word is left bare, while a word with a blank and an empty word are put in quotes.
    EXPECT_EQ(quoteForWindows({"plain", "a b", ""}), "plain \"a b\" \"\"");
}

TEST(QuoteForShell, QuotesOnlyWhereNeeded) {
    // Words with blanks, empty words and words with $ are put in single quotes. A single quote
    // inside becomes '\'', which closes the quotes, adds an escaped quote and reopens them.
    // --x=/p/q.pb needs nothing.
    EXPECT_EQ(quoteForShell({"/bin/echo", "a b", "", "it's", "$HOME", "--x=/p/q.pb"}),
              "/bin/echo 'a b' '' 'it'\\''s' '$HOME' --x=/p/q.pb");
}

}  // namespace
}  // namespace varimux
