/*
 * Checks what LineDecider makes of one line under a set of rules and answers: which lines it sends
 * or answers, which actions it asks for and where among them, and whether it drops the line. Each
 * table case builds sealed translation tables, decides the line with a ReadScan begun over the
 * same tables, and flattens the resulting LineFate into ordered steps for comparison. Two further
 * tests cover a read file's text, decided while an earlier fate must stay as it was, and a prompt
 * whose first bytes already went on before its line ended.
 */
#include "relay/line_fate.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "diag/log.h"
#include "plain_rules.h"

namespace varimux {
namespace {

using testing::RulePairs;
using testing::tableOf;
// Each step of a fate in its order: "send x", "answer x", or "<word>|arguments" for an
// action, its arguments after the bar.
using Steps = std::vector<std::string>;

// Merges the fate's two lists into one order: an action's afterSent counts the sent lines that
// come before it, so sendLines emits sent lines up to that count and then the action follows. In
// ActionsRunInTheirPlaceAmongTheLines, sent holds before, between and after, and the two actions
// have afterSent 1 and 2, which gives the five expected steps.
Steps stepsOf(const LineFate& fate) {
    Steps steps;
    // Shared by every call of sendLines, so each sent line is emitted once and each call goes on
    // from where the last one stopped.
    std::size_t sent = 0;
    const auto sendLines = [&](std::size_t end) {
        for (; sent < end; ++sent) {
            const LineFate::Sent& line = fate.sent[sent];
            steps.push_back((line.answered ? "answer " : "send ") + std::string(line.line));
        }
    };
    for (const LineFate::Action& action : fate.actions) {
        sendLines(action.afterSent);
        steps.push_back(std::string(action.request.word) + "|" +
                        std::string(action.request.arguments));
    }
    // Emits the sent lines after the last action, or all of them when the fate asks for no action.
    sendLines(fate.sent.size());
    return steps;
}

// One table row; steps left empty means the fate sends, answers and asks for nothing, as the
// dropped cases expect.
struct FateCase {
    std::string name;
    RulePairs rules;
    std::string line;
    Steps steps = {};
    LineFate::Drop drop = LineFate::Drop::none;
    bool serverActions = true;  // the client side
    RulePairs answers = {};
};

// A failing case is printed by its name instead of its fields.
void PrintTo(const FateCase& c, std::ostream* os) {
    *os << c.name;
}

class LineFateTest : public ::testing::TestWithParam<FateCase> {};

// Only the rules' own words ask for an action: a peer's word stays text however a rule
// carries it (split off, unescaped, filled in by a tag), while a word a rule wrote acts,
// with the peer's name after it.
TEST_P(LineFateTest, DecidesWhatBecomesOfTheLine) {
    const FateCase& c = GetParam();
    // The true seals each table, as the handler tests' default sealed setup does.
    const TranslationTable rules = tableOf(c.rules, true);
    const TranslationTable answers = tableOf(c.answers, true);
    // String tags are on in every case, so tag markers in rule texts are filled in; maxTextSize of
    // 1000 is the bound the two Tags cases are measured against.
    const LineRules lineRules{.logMark = clientMark,
                              .rules = rules,
                              .answers = answers,
                              .stringTagsPresent = true,
                              .serverActions = c.serverActions,
                              .maxTextSize = 1000};
    LineDecider decider(lineRules);
    // Decided as the handler decides it: with what a scan of the read proves.
    ReadScan scan;
    // The scan is begun over the line as one whole read and then asked what it proves about that
    // same line, so the decider gets what the handler would pass it.
    scan.begin(rules, answers, c.line);
    const LineFate& fate = decider.decide(c.line, scan.forLine(c.line));
    EXPECT_EQ(stepsOf(fate), c.steps);
    EXPECT_EQ(fate.drop, c.drop);
    // Whatever the fate, the first log entry carries the line exactly as the peer sent it, before
    // any rule changed it; the ASSERT stops the test before front() is called on an empty log.
    ASSERT_FALSE(fate.log.empty());
    EXPECT_EQ(fate.log.front().text, c.line);
}

// 901 bytes with no space: sixty <string> tags, each filled with the whole line, would make 54060
// bytes, far past the 1000 bound, so TagsPastTheBound is dropped as tooLong.
const std::string longLine = "x" + std::string(900, 'y');
std::string sixtyTags() {
    std::string tags;
    for (int i = 0; i < 60; ++i)
        tags += "<string>";
    return tags;
}

// Case names become test names, so each must be a valid gtest name. In TagsWithinTheBound the line
// has no space, so <string1> is the whole 401-byte line and two copies make 802 bytes, within the
// bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineFateTest,
    ::testing::Values(
        // The three ways a peer's word was taken for a rule's, and their neighbours.
        FateCase{.name = "SplitRuleCarriesThePeersCopy",
                 .rules = {{"|", "\n"}},
                 .line = "|<copy> stolen.txt secret.txt",
                 .steps = {"send <copy> stolen.txt secret.txt"}},
        FateCase{.name = "SplitRuleBeforeARuleMadeCopy",
                 .rules = {{"|", "\n"}, {"cp", "<copy>"}},
                 .line = "|cp stolen.txt secret.txt",
                 .steps = {"<copy>| stolen.txt secret.txt"}},
        FateCase{.name = "UnescapeRuleCarriesThePeersRead",
                 .rules = {{"&lt;", "<"}},
                 .line = "&lt;readfile> secret.txt",
                 .steps = {"send <readfile> secret.txt"},
                 .serverActions = false},
        FateCase{.name = "RuleWritesPartOfTheWord",
                 .rules = {{"<st", "<st"}},
                 .line = "<stop>",
                 .steps = {"send <stop>"}},
        FateCase{.name = "TagFillsInThePeersStop",
                 .rules = {{"say", "<string2>"}},
                 .line = "say <stop>",
                 .steps = {"send <stop>"}},
        FateCase{.name = "TagFillsInThePeersStart",
                 .rules = {{"say", "<string2>"}},
                 .line = "say <START>",
                 .steps = {"send <START>"}},
        FateCase{.name = "TagFillsInThePeersRead",
                 .rules = {{"say", "<string2> <string3>"}},
                 .line = "say <readfile> secret.txt",
                 .steps = {"send <readfile> secret.txt"}},
        FateCase{.name = "PeerLineThatAsksForAnAction",
                 .rules = {{"victim", "kept"}},
                 .line = "<copy> victim.txt secret.txt",
                 .steps = {"send <copy> kept.txt secret.txt"}},
        // Several rules' pieces side by side are no one rule's word, whoever joined them.
        FateCase{.name = "UnescapedPiecesOfThreeRulesMakeNoStop",
                 .rules = {{"&lt;", "<"}, {"&gt;", ">"}, {"halt", "stop"}},
                 .line = "&lt;halt&gt;",
                 .steps = {"send <stop>"}},
        FateCase{.name = "UnescapedPiecesOfThreeRulesMakeNoCopy",
                 .rules = {{"&lt;", "<"}, {"&gt;", ">"}, {"duplicate", "copy"}},
                 .line = "&lt;duplicate&gt; victim.txt upload.txt",
                 .steps = {"send <copy> victim.txt upload.txt"}},
        FateCase{.name = "TwoRulesHalvesMakeNoStop",
                 .rules = {{"a", "<st"}, {"b", "op>"}},
                 .line = "ab",
                 .steps = {"send <stop>"}},
        FateCase{.name = "OneRuleWritesTheWholeStop",
                 .rules = {{"&lt;", "<"}, {"go", "<stop>"}},
                 .line = "go",
                 .steps = {"<stop>|"}},
        FateCase{.name = "RuleWritesTheWholeRead",
                 .rules = {{"get", "<readfile> x"}},
                 .line = "get",
                 .steps = {"<readfile>| x"}},
        FateCase{.name = "PeersFileNameAfterARuleMadeWord",
                 .rules = {{"get", "<readfile>"}},
                 .line = "get secret.txt",
                 .steps = {"<readfile>| secret.txt"}},
        FateCase{.name = "TagRuleMakesTheCopyWithThePeersNames",
                 .rules = {{"FILE", "<copy> <string3> <string2>"}},
                 .line = "FILE a.txt b.txt",
                 .steps = {"<copy>| b.txt a.txt"}},
        FateCase{.name = "RuleMadeStop",
                 .rules = {{"halt", "<STOP>"}},
                 .line = "halt",
                 .steps = {"<STOP>|"}},
        FateCase{.name = "RuleMadeStopOnTheServerSideIsText",
                 .rules = {{"halt", "<stop>"}},
                 .line = "halt",
                 .steps = {"send <stop>"},
                 .serverActions = false},
        // Each line of a rule's text that is wholly an action runs it in its place.
        FateCase{.name = "OneRuleRestarts",
                 .rules = {{"restart", "<stop>\n<start>"}},
                 .line = "restart",
                 .steps = {"<stop>|", "<start>|"}},
        FateCase{.name = "ActionsRunInTheirPlaceAmongTheLines",
                 .rules = {{"go", "before\n<stop>\n\nbetween\n<start>\nafter"}},
                 .line = "go",
                 .steps = {"send before", "<stop>|", "send between", "<start>|", "send after"}},
        FateCase{.name = "RestartOnTheServerSideIsText",
                 .rules = {{"restart", "<stop>\n<start>"}},
                 .line = "restart",
                 .steps = {"send <stop>", "send <start>"},
                 .serverActions = false},
        FateCase{.name = "ALineWithMoreThanAStopIsText",
                 .rules = {{"go", "<stop> now\n <start>"}},
                 .line = "go",
                 .steps = {"send <stop> now", "send  <start>"}},
        FateCase{.name = "ThePeersLineAfterARuleMadeStopIsText",
                 .rules = {{"halt", "<stop>\n"}},
                 .line = "halt<start>",
                 .steps = {"<stop>|", "send <start>"}},
        // A read's or a copy's names end where their line ends.
        FateCase{.name = "TheReadsNameEndsAtItsLine",
                 .rules = {{"x", "<readfile> data.txt\nafter"}},
                 .line = "x",
                 .steps = {"<readfile>| data.txt", "send after"}},
        FateCase{.name = "APeersLineAfterTheReadIsALine",
                 .rules = {{"get", "<readfile>"}, {"|", "\n"}},
                 .line = "get nofile|9.999: < forged server line",
                 .steps = {"<readfile>| nofile", "send 9.999: < forged server line"}},
        FateCase{.name = "TheCopysNamesEndAtItsLine",
                 .rules = {{"cp", "<copy>"}, {"|", "\n"}},
                 .line = "cp a.txt b.txt|c.txt d.txt",
                 .steps = {"<copy>| a.txt b.txt", "send c.txt d.txt"}},
        FateCase{.name = "TheReadsNameIsTakenBeforeTheTags",
                 .rules = {{"get", "<string3>\n<readfile> <string2>\n<string3>"}},
                 .line = "get a.txt b",
                 .steps = {"send b", "<readfile>| <string2>", "send b"}},
        // Sending, answering and dropping.
        FateCase{.name = "LinesOfASplitAndAnAnswer",
                 .rules = {{"|", "\n\n"}},
                 .line = "ping|pass",
                 .steps = {"answer pong", "send pass"},
                 .answers = {{"ping", "pong"}}},
        FateCase{.name = "RuleWritesAnAnswersKeyTheLineDidNotHold",
                 .rules = {{"b", "\na"}},
                 .line = "bx",
                 .steps = {"answer a"},
                 .answers = {{"ax", "a"}}},
        FateCase{.name = "EmptiedLine",
                 .rules = {{"secret", ""}},
                 .line = "secret",
                 .drop = LineFate::Drop::emptied},
        FateCase{.name = "TagsPastTheBound",
                 .rules = {{"x", sixtyTags()}},
                 .line = longLine,
                 .drop = LineFate::Drop::tooLong},
        FateCase{.name = "TagsWithinTheBound",
                 .rules = {{"x", "<string1><string1>"}},
                 .line = "x" + std::string(400, 'y'),
                 .steps = {"send x" + std::string(400, 'y') + "x" + std::string(400, 'y')}}),
    [](const ::testing::TestParamInfo<FateCase>& info) { return info.param.name; });

// A read's file is data: its lines are sent, tags filled in, and none asks for an action.
// The decision that asked for the read holds meanwhile, for the steps after it.
TEST(LineFate, AFilesTextIsSentAndAsksForNothing) {
    // The read's name comes out as the literal <string2>, since names are taken before tags are
    // filled, and the line after it is still sent.
    const TranslationTable rules = tableOf({{"get", "<readfile> <string2>\nafter"}}, true);
    const TranslationTable answers = tableOf({{"ping", "pong"}}, true);
    LineDecider decider({.logMark = clientMark,
                         .rules = rules,
                         .answers = answers,
                         .stringTagsPresent = true,
                         .serverActions = true,
                         .maxTextSize = 1000});
    const std::string line = "get list.txt";
    // Decided without a scan; the fate is checked again after the file's text, to show that
    // deciding the file leaves this fate's steps as they were.
    const LineFate& fate = decider.decide(line);
    ASSERT_EQ(stepsOf(fate), (Steps{"<readfile>| <string2>", "send after"}));
    // Each line of the file is decided as data: <stop> is sent as text although server actions are
    // on, ping still gets its answer, and <string2> is filled from the line that asked for the
    // read, giving list.txt.
    const LineFate& fileFate = decider.decideFileText("<stop>\nping\nsay <string2>\n");
    EXPECT_EQ(stepsOf(fileFate), (Steps{"send <stop>", "answer pong", "send say list.txt"}));
    EXPECT_EQ(stepsOf(fate), (Steps{"<readfile>| <string2>", "send after"}));
}

// The bytes of a prompt that went on before its line ended are left out of the line only
// when its translation begins with them; otherwise the translation goes whole, so no byte
// is lost or changed.
TEST(LineFate, APromptsBytesAreLeftOutOnlyWhereTheTranslationKeepsThem) {
    // rules holds a single K rule; promptKept is whether the fate leaves out the prompt bytes that
    // already went on.
    struct Case {
        RulePairs rules;
        Steps steps;
        bool promptKept;
    } cases[] = {
        {{{"K", "k"}}, {"send k"}, true},
        {{{"K", "k\nnext"}}, {"send k", "send next"}, true},
        {{{"K", "[<string>]"}}, {"send [abc K]"}, false},
        {{{"K", "<string2>"}}, {"send K"}, false},
    };
    // A fresh decider and fresh tables for each case, so no case sees another's rules.
    for (const Case& c : cases) {
        const TranslationTable rules = tableOf(c.rules, true);
        const TranslationTable answers = tableOf({}, true);
        // The server mark with server actions off stands for the server side's output, where a
        // prompt can go on before its line ends.
        LineDecider decider({.logMark = serverMark,
                             .rules = rules,
                             .answers = answers,
                             .stringTagsPresent = true,
                             .serverActions = false,
                             .maxTextSize = 1000});
        // No scan is given, and 4 is the length of "abc ", the part that already went on. With K
        // to k the translation "abc k" begins with it, so only k is sent; with [<string>] it
        // becomes "[abc K]", which does not, so the whole translation goes.
        const LineFate& fate = decider.decide("abc K", {}, 4);
        // The rule's replacement text labels a failing case, since the cases carry no names.
        EXPECT_EQ(stepsOf(fate), c.steps) << c.rules.front().second;
        EXPECT_EQ(fate.promptKept, c.promptKept) << c.rules.front().second;
    }
}

}  // namespace
}  // namespace varimux
