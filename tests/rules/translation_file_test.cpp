/*
 * Tests parseTranslationText, which reads a translation file's text into four sealed rule tables,
 * the settings of the [Varimux] section, a flag for string tags in relay replacements, and a list
 * of warnings. Each line passes through section choice, comment and blank skipping, the length
 * limit, splitting at the first ':=', key trimming and value escape decoding. Tables are compared
 * as ordered pairs, so sorting, duplicates and dropped lines all show. Warnings come from the same
 * read and change none of the rules.
 */
#include "rules/translation_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace varimux {
namespace {

using namespace std::string_literals;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// A table iterates in key order by unsigned bytes, so each expectation below is written already
// sorted.
Pairs pairsOf(const TranslationTable& table) {
    return Pairs(table.begin(), table.end());
}

struct PairCase {
    std::string line;  // read in the Client2Server section
    Pairs expected;

    friend void PrintTo(const PairCase& c, std::ostream* os) {
        *os << ::testing::PrintToString(c.line);
    }
};

class PairLineTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairLineTest, SplitsKeyAndValue) {
    // The header is needed because a line before the first section is ignored.
    const TranslationRules rules = parseTranslationText("[Client2Server]\n" + GetParam().line);
    EXPECT_EQ(pairsOf(rules.client2Server), GetParam().expected);
}

// The key is the text before the first ':=' less its last byte, which is expected to be a blank,
// then trimmed. So 'go:=run' keys 'g', and 'two  words  ' becomes 'two  words'. When ':=' opens
// the stripped line, the whole line is the key, as ':= whole' and ' :=x' show.
INSTANTIATE_TEST_SUITE_P(
    Separator, PairLineTest,
    ::testing::Values(PairCase{"quit := bye", {{"quit", "bye"}}},
                      PairCase{"go:=run", {{"g", "run"}}}, PairCase{"go\t:=run", {{"go", "run"}}},
                      PairCase{"two  words  := x", {{"two  words", "x"}}},
                      PairCase{"a;b := c", {{"a;b", "c"}}}, PairCase{"k := a:=b", {{"k", "a:=b"}}},
                      PairCase{"k ::= v", {{"k", "v"}}},
                      PairCase{":= whole", {{":= whole", "whole"}}}, PairCase{"k :=", {{"k", ""}}},
                      PairCase{"k :=  \t ", {{"k", ""}}}, PairCase{"no separator here", {}},
                      PairCase{"k : = v", {}},
                      // One byte written against the separator leaves the empty key,
                      // which would match everywhere: refused.
                      PairCase{"a:=x", {}}, PairCase{" :=x", {{":=x", "x"}}}));

// Values are trimmed as written and then decoded. Escaped blanks therefore survive the trim. Octal
// and hex escapes give bytes, an unknown escape such as \8 stays as written, and an escaped NUL
// ends the value.
INSTANTIATE_TEST_SUITE_P(Value, PairLineTest,
                         ::testing::Values(PairCase{R"(k :=  \t v \t )", {{"k", "\t v \t"}}},
                                           PairCase{R"(k := a\nb\r\n)", {{"k", "a\nb\r\n"}}},
                                           PairCase{R"(k := ab\0cd)", {{"k", "ab"}}},
                                           PairCase{R"(k := \0)", {{"k", ""}}},
                                           PairCase{R"(k := \x41\101\8)", {{"k", "AA\\8"}}},
                                           // Keys are taken as written.
                                           PairCase{R"(\n := v)", {{"\\n", "v"}}},
                                           // A NUL in the line ends its text before the separator.
                                           PairCase{"k \0:= v"s, {}},
                                           PairCase{"k := v\0w"s, {{"k", "v"}}},
                                           PairCase{"k := \xE4\xFF", {{"k", "\xE4\xFF"}}}));

// A header counts only when the whole line, stripped of bytes up to blank at both ends, is one of
// the five names in any letter case. A line that is no header leaves the current section in force,
// so a2, a3 and a4 join client2Server. a5 shows that returning to a section adds to its table.
TEST(TranslationFileTest, SectionHeadersMustBeTheWholeLine) {
    const TranslationRules rules = parseTranslationText(
        "before := ignored\n"
        "[client2server]\n"
        "a1 := 1\n"
        "[ Server2Client]\n"
        "a2 := 2\n"
        "[Server2Client] ; comment\n"
        "a3 := 3\n"
        "[Notes]\n"
        "a4 := 4\n"
        " \x01[SERVER2CLIENT]\t\r\n"
        "b1 := 1\n"
        "[Client2Client]\n"
        "c1 := 1\n"
        "[Server2Server]\n"
        "d1 := 1\n"
        "[Client2Server]\n"
        "a5 := 5\n");
    EXPECT_EQ(pairsOf(rules.client2Server),
              (Pairs{{"a1", "1"}, {"a2", "2"}, {"a3", "3"}, {"a4", "4"}, {"a5", "5"}}));
    EXPECT_EQ(pairsOf(rules.server2Client), (Pairs{{"b1", "1"}}));
    EXPECT_EQ(pairsOf(rules.client2Client), (Pairs{{"c1", "1"}}));
    EXPECT_EQ(pairsOf(rules.server2Server), (Pairs{{"d1", "1"}}));
}

TEST(TranslationFileTest, CommentsAndBlankLinesAreSkipped) {
    // A comment is a line whose first byte after leading blanks is ';'. A ';' further on belongs
    // to the value.
    const TranslationRules rules = parseTranslationText(
        "[Client2Server]\n"
        "; x := commented\n"
        "  ;y := commented too\n"
        "\n \t \r\n"
        "z := kept ; not a comment\n");
    EXPECT_EQ(pairsOf(rules.client2Server), (Pairs{{"z", "kept ; not a comment"}}));
}

// Only the first pair for a key is kept. Keys sort as unsigned bytes, so the high-byte key comes
// after 'z', and 'qu' comes before 'quit' because a prefix sorts first.
TEST(TranslationFileTest, FirstPairForAKeyWinsAndKeysAreOrderedByUnsignedBytes) {
    const TranslationRules rules = parseTranslationText(
        "[Client2Server]\n"
        "quit := bye\n"
        "quit := stop\n"
        "\xE4 := high\n"
        "z := low\n"
        "qu := prefix\n");
    EXPECT_EQ(pairsOf(rules.client2Server),
              (Pairs{{"qu", "prefix"}, {"quit", "bye"}, {"z", "low"}, {"\xE4", "high"}}));
}

// 506 key bytes plus ' := v' make 511. That line is read, and its '\r\n' does not count toward the
// limit. One byte more stops the reading at that line, keeping only the pairs read before it, so
// 'b := 2' is lost.
TEST(TranslationFileTest, LineLengthLimitEndsTheReading) {
    const std::string key = std::string(506, 'k');
    const std::string line511 = key + " := v";
    ASSERT_EQ(line511.size(), 511u);
    const std::string line512 = "x" + line511;

    EXPECT_EQ(
        pairsOf(parseTranslationText("[Client2Server]\r\n" + line511 + "\r\nb := 2").client2Server),
        (Pairs{{"b", "2"}, {key, "v"}}));
    EXPECT_EQ(pairsOf(parseTranslationText("[Client2Server]\na := 1\n" + line512 + "\nb := 2\n")
                          .client2Server),
              (Pairs{{"a", "1"}}));
    // Blanks count before the line is stripped.
    EXPECT_TRUE(parseTranslationText("[Client2Server]\n" + std::string(512, ' ') + "\nb := 2")
                    .client2Server.empty());
}

// The flag is set only when a Client2Server or Server2Client replacement holds the case-sensitive
// marker '<string' after escape decoding; a complete tag is not needed. A pair later dropped as a
// duplicate key still sets it.
TEST(TranslationFileTest, StringTagFlagComesFromDecodedRelayReplacements) {
    struct Case {
        std::string text;
        bool expected;
    };
    for (const Case& c :
         {Case{"[Client2Client]\na := <string>", false},
          Case{"[Server2Server]\na := <string1>", false}, Case{"[Varimux]\nLog := <string>", false},
          Case{"[Client2Server]\na := <String>", false},
          Case{"[Server2Client]\na := say <string", true},
          Case{"[Client2Server]\na := \\x3cstring", true},
          Case{"[Client2Server]\na := x\na := <string>", true}}) {
        EXPECT_EQ(parseTranslationText(c.text).stringTagsPresent, c.expected) << c.text;
    }
}

// The file hands its settings back as written; what a key means is the program's.
TEST(TranslationFileTest, SettingsComeBackAsPairsWithTheirLines) {
    // Settings are read only inside [Varimux] sections, and a repeated section adds to the list.
    // Each comes back with its 1-based line number, blank lines counted. Keys are kept whatever
    // they are. Values get the rules' escape decoding, so '\l' stays while '\n' and '\t' become
    // bytes. A setting name in a rule section is an ordinary rule.
    const TranslationRules rules = parseTranslationText(
        "Log := before any section\n"
        "[varimux]\n"
        "PRIORITY := high\n"
        "\n"
        "Log := C:\\logs\\new\\trace.txt\n"
        "EndLineServer := \\r\\n\n"
        "EndLineClient :=\n"
        "Unknown := 1\n"
        "Debug := 2x\n"
        "[Client2Server]\n"
        "Debug := 3\n"
        "[Varimux]\n"
        "Debug := 1\n");
    EXPECT_EQ(rules.settings, (std::vector<SettingPair>{{3, "PRIORITY", "high"},
                                                        {5, "Log", "C:\\logs\new\trace.txt"},
                                                        {6, "EndLineServer", "\r\n"},
                                                        {7, "EndLineClient", ""},
                                                        {8, "Unknown", "1"},
                                                        {9, "Debug", "2x"},
                                                        {13, "Debug", "1"}}));
    EXPECT_EQ(pairsOf(rules.client2Server), (Pairs{{"Debug", "3"}}));
}

// Sealing gives a table its matcher, and each of the four tables comes back with one even when it
// holds a single pair.
TEST(TranslationFileTest, TablesComeBackSealed) {
    const TranslationRules rules = parseTranslationText(
        "[Client2Server]\na := 1\n[Server2Client]\nb := 2\n"
        "[Client2Client]\nc := 3\n[Server2Server]\nd := 4\n");
    for (const TranslationTable* table :
         {&rules.client2Server, &rules.server2Client, &rules.client2Client, &rules.server2Server}) {
        EXPECT_EQ(table->size(), 1u);
        EXPECT_NE(table->matcher(), nullptr);
    }
}

struct WarningCase {
    const char* name;
    std::string text;
    std::vector<LoadWarning> expected;
};

}  // namespace

// Defined in varimux, outside the anonymous namespace, because gtest finds PrintTo by
// argument-dependent lookup on LoadWarning. Failures then show a warning's line and text instead
// of its raw bytes.
void PrintTo(const LoadWarning& w, std::ostream* out) {
    *out << w.line << ": " << w.text;
}

namespace {

void PrintTo(const WarningCase& c, std::ostream* out) {
    *out << c.name;
}

class LoadWarnings : public ::testing::TestWithParam<WarningCase> {};

// Warnings describe what the file does; the rules stay what they are without them.
TEST_P(LoadWarnings, NameTheLineAndWhatItDoes) {
    // The program hands down its action words; these stand in for them.
    constexpr std::string_view actionWords[] = {"<readfile>", "<stop>", "<copy>"};
    // Warnings are compared in full, in order, both line number and text.
    EXPECT_EQ(parseTranslationText(GetParam().text, actionWords).warnings, GetParam().expected);
}

// An unknown header names the known ones, or the nearest one when it is close, and tells whether
// the lines after it are ignored or join the section above. Lines before the first header draw one
// warning, at the first line that is no comment. Tag slips are checked only in Client2Server and
// Server2Client values: action words match in any case, tags only as written. Settings and a key
// opening at ':=' draw no warning.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadWarnings,
    ::testing::Values(
        WarningCase{"WellFormed",
                    "; rules\n[Varimux]\nCtrl := off\nDebug := 3\nPriority := x\n"
                    "MaxTextSize := 100\n[Client2Server]\na := b\nk\t:= v\n:= whole\n",
                    {}},
        WarningCase{"UnknownHeader",
                    "[Notes]\n[Client2Server]\n[Cleint2Server]\na := 1\n",
                    {{1,
                      "'[Notes]' is no section header (those are [Client2Server], "
                      "[Server2Client], [Client2Client], [Server2Server] and [Varimux]), so "
                      "the lines after it are ignored"},
                     {3,
                      "'[Cleint2Server]' is no section header (is [Client2Server] meant?), so "
                      "the lines after it join the section above"}}},
        WarningCase{"NoSeparator",
                    "outside\n[Server2Client]\nhello bonjour\n[Varimux]\nDebug 1\n",
                    {{1, "the lines before the first section header are ignored"},
                     {3, "the line has no ':=' and is ignored"},
                     {5, "the line has no ':=' and is ignored"}}},
        WarningCase{"KeyLosesItsLastCharacter",
                    "[Client2Server]\nhello:=bonjour\na:=x\n",
                    {{2,
                      "no blank stands before ':=', so its last character is lost and the "
                      "key reads 'hell'"},
                     {3,
                      "no blank stands before ':=', so its last character is lost and the "
                      "key reads '', which is ignored"}}},
        WarningCase{"LongLineEndsTheLoading",
                    "[Client2Server]\r\n" + std::string(506, 'x') + " := v\r\n" +
                        std::string(512, 'y') + "\nlater := ignored\n",
                    {{3,
                      "the line is 512 bytes or longer, so loading stops here: this line and "
                      "all after it are ignored"}}},
        WarningCase{"LinesBeforeTheFirstHeader",
                    "; comment\nLog := x.log\nmore\n[Varimux]\nLog := y.log\n",
                    {{2, "the lines before the first section header are ignored"}}},
        // Tag-like words close to a tag or an action word, which would go out as text; the
        // right ones in any case the rules read them, and words far from every tag, pass.
        WarningCase{"TagSlips",
                    "[Client2Server]\na := <strin> <string>\nb := <readfiel> x.txt\n"
                    "c := <String1><string9>\nd := <stpo>\n[Server2Client]\ne := <string10>\n"
                    "f := <STOP> <Copy> <b> <html> < string> <>\n[Client2Client]\ng := <strin>\n",
                    {{2,
                      "'<strin>' is no tag or action word (is <string> meant?), so it is sent "
                      "as written"},
                     {3,
                      "'<readfiel>' is no tag or action word (is <readfile> meant?), so it is "
                      "sent as written"},
                     {4,
                      "'<String1>' is no tag or action word (is <string1> meant?), so it is "
                      "sent as written"},
                     {5,
                      "'<stpo>' is no tag or action word (is <stop> meant?), so it is sent as "
                      "written"},
                     {7,
                      "'<string10>' is no tag or action word (is <string1> meant?), so it is "
                      "sent as written"}}},
        WarningCase{"NulEscapeEndsTheValue",
                    "[Varimux]\nEndLineClient := \\r\\0\\n\n[Client2Server]\nk := a\\x00 b\nz := "
                    "\\08\n",
                    {{2,
                      "an escape makes a NUL byte, which ends the value there, so it reads "
                      "'\\r'"},
                     {4, "an escape makes a NUL byte, which ends the value there, so it reads 'a'"},
                     {5,
                      "an escape makes a NUL byte, which ends the value there, so it reads "
                      "''"}}},
        WarningCase{"LinesAfterAnUnknownFirstHeaderAreToldOfOnce",
                    "[Notes]\nLog := x.log\n",
                    {{1,
                      "'[Notes]' is no section header (those are [Client2Server], "
                      "[Server2Client], [Client2Client], [Server2Server] and [Varimux]), so "
                      "the lines after it are ignored"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The byte order mark is skipped only at the very start of the text. At a later line start it
// stays in the key, and neither case draws a warning.
TEST(TranslationFileTest, AByteOrderMarkStartsNoText) {
    const TranslationRules rules =
        parseTranslationText("\xEF\xBB\xBF[Client2Server]\nhello := bonjour\n\xEF\xBB\xBFx := y\n");
    EXPECT_EQ(pairsOf(rules.client2Server), (Pairs{{"hello", "bonjour"}, {"\xEF\xBB\xBFx", "y"}}));
    EXPECT_TRUE(rules.warnings.empty());
}

}  // namespace
}  // namespace varimux
