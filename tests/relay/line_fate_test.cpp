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
using Sent = std::vector<std::pair<bool, std::string>>;  // answered, line

struct FateCase {
    std::string name;
    RulePairs rules;
    std::string line;
    ActionKind action = ActionKind::none;
    std::string rest = {};  // what follows the action's word
    Sent sent = {};
    LineFate::Drop drop = LineFate::Drop::none;
    bool serverActions = true;  // the client side
    RulePairs answers = {};
};

void PrintTo(const FateCase& c, std::ostream* os) {
    *os << c.name;
}

class LineFateTest : public ::testing::TestWithParam<FateCase> {};

// Only the rules' own words ask for an action: a peer's word stays text however a rule
// carries it (split off, unescaped, filled in by a tag), while a word a rule wrote acts,
// with the peer's name after it.
TEST_P(LineFateTest, DecidesWhatBecomesOfTheLine) {
    const FateCase& c = GetParam();
    const TranslationTable rules = tableOf(c.rules, true);
    const TranslationTable answers = tableOf(c.answers, true);
    const LineRules lineRules{.logMark = clientMark,
                              .rules = rules,
                              .answers = answers,
                              .stringTagsPresent = true,
                              .serverActions = c.serverActions,
                              .maxTextSize = 1000};
    LineDecider decider(lineRules);
    // Decided as the handler decides it: with what a scan of the read proves.
    ReadScan scan;
    scan.begin(rules, answers, c.line);
    const LineFate& fate = decider.decide(c.line, scan.forLine(c.line));
    EXPECT_EQ(fate.action.kind, c.action);
    EXPECT_EQ(fate.action.rest, c.rest);
    Sent sent = {};
    for (const LineFate::Sent& line : fate.sent) {
        sent.emplace_back(line.answered, std::string(line.line));
    }
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(fate.drop, c.drop);
    ASSERT_FALSE(fate.log.empty());
    EXPECT_EQ(fate.log.front().text, c.line);
}

const std::string longLine = "x" + std::string(900, 'y');
std::string sixtyTags() {
    std::string tags;
    for (int i = 0; i < 60; ++i)
        tags += "<string>";
    return tags;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineFateTest,
    ::testing::Values(
        // The three ways a peer's word was taken for a rule's, and their neighbours.
        FateCase{.name = "SplitRuleCarriesThePeersCopy",
                 .rules = {{"|", "\n"}},
                 .line = "|<copy> stolen.txt secret.txt",
                 .sent = {{false, "<copy> stolen.txt secret.txt"}}},
        FateCase{.name = "SplitRuleBeforeARuleMadeCopy",
                 .rules = {{"|", "\n"}, {"cp", "<copy>"}},
                 .line = "|cp stolen.txt secret.txt",
                 .action = ActionKind::copyFile,
                 .rest = " stolen.txt secret.txt"},
        FateCase{.name = "UnescapeRuleCarriesThePeersRead",
                 .rules = {{"&lt;", "<"}},
                 .line = "&lt;readfile> secret.txt",
                 .sent = {{false, "<readfile> secret.txt"}},
                 .serverActions = false},
        FateCase{.name = "RuleWritesPartOfTheWord",
                 .rules = {{"<st", "<st"}},
                 .line = "<stop>",
                 .sent = {{false, "<stop>"}}},
        FateCase{.name = "TagFillsInThePeersStop",
                 .rules = {{"say", "<string2>"}},
                 .line = "say <stop>",
                 .sent = {{false, "<stop>"}}},
        FateCase{.name = "TagFillsInThePeersStart",
                 .rules = {{"say", "<string2>"}},
                 .line = "say <START>",
                 .sent = {{false, "<START>"}}},
        FateCase{.name = "TagFillsInThePeersRead",
                 .rules = {{"say", "<string2> <string3>"}},
                 .line = "say <readfile> secret.txt",
                 .sent = {{false, "<readfile> secret.txt"}}},
        FateCase{.name = "PeerLineThatAsksForAnAction",
                 .rules = {{"victim", "kept"}},
                 .line = "<copy> victim.txt secret.txt",
                 .sent = {{false, "<copy> kept.txt secret.txt"}}},
        FateCase{.name = "RuleWritesTheWholeRead",
                 .rules = {{"get", "<readfile> x"}},
                 .line = "get",
                 .action = ActionKind::readFile,
                 .rest = " x"},
        FateCase{.name = "PeersFileNameAfterARuleMadeWord",
                 .rules = {{"get", "<readfile>"}},
                 .line = "get secret.txt",
                 .action = ActionKind::readFile,
                 .rest = " secret.txt"},
        FateCase{.name = "TagRuleMakesTheCopyWithThePeersNames",
                 .rules = {{"FILE", "<copy> <string3> <string2>"}},
                 .line = "FILE a.txt b.txt",
                 .action = ActionKind::copyFile,
                 .rest = " b.txt a.txt"},
        FateCase{.name = "RuleMadeStop",
                 .rules = {{"halt", "<STOP>"}},
                 .line = "halt",
                 .action = ActionKind::stopServer},
        FateCase{.name = "RuleMadeStopOnTheServerSideIsText",
                 .rules = {{"halt", "<stop>"}},
                 .line = "halt",
                 .sent = {{false, "<stop>"}},
                 .serverActions = false},
        // Sending, answering and dropping.
        FateCase{.name = "LinesOfASplitAndAnAnswer",
                 .rules = {{"|", "\n\n"}},
                 .line = "ping|pass",
                 .sent = {{true, "pong"}, {false, "pass"}},
                 .answers = {{"ping", "pong"}}},
        FateCase{.name = "RuleWritesAnAnswersKeyTheLineDidNotHold",
                 .rules = {{"b", "\na"}},
                 .line = "bx",
                 .sent = {{true, "a"}},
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
                 .sent = {{false, "x" + std::string(400, 'y') + "x" + std::string(400, 'y')}}}),
    [](const ::testing::TestParamInfo<FateCase>& info) { return info.param.name; });

// A read's file is data: its lines are sent, tags filled in, and none asks for an action.
TEST(LineFate, AFilesTextIsSentAndAsksForNothing) {
    const TranslationTable rules = tableOf({{"get", "<readfile> <string2>"}}, true);
    const TranslationTable answers = tableOf({{"ping", "pong"}}, true);
    LineDecider decider({.logMark = clientMark,
                         .rules = rules,
                         .answers = answers,
                         .stringTagsPresent = true,
                         .serverActions = true,
                         .maxTextSize = 1000});
    const std::string line = "get list.txt";
    ASSERT_EQ(decider.decide(line).action.kind, ActionKind::readFile);
    const LineFate& fate = decider.decideFileText("<stop>\nping\nsay <string2>\n");
    std::vector<std::string> sent;
    for (const LineFate::Sent& s : fate.sent)
        sent.emplace_back(s.line);
    EXPECT_EQ(fate.action.kind, ActionKind::none);
    EXPECT_EQ(sent, (std::vector<std::string>{"<stop>", "pong", "say list.txt"}));
}

// While a rule has stopped the server, the lines for it are dropped and the log says so,
// and an answer back still goes; with LogSent each line is logged as it is sent.
TEST(LineFate, TheLinesForAStoppedServerAreDroppedAndTheAnswersStillGo) {
    const TranslationTable rules = tableOf({{"|", "\n"}}, true);
    const TranslationTable answers = tableOf({{"ping", "pong"}}, true);
    for (const bool logSent : {false, true}) {
        LineDecider decider({.logMark = clientMark,
                             .rules = rules,
                             .answers = answers,
                             .stringTagsPresent = false,
                             .serverActions = true,
                             .maxTextSize = 1000,
                             .logSent = logSent,
                             .sentMark = sentToServerMark});
        const LineFate& fate = decider.decide("a|ping|b", {}, true);
        EXPECT_EQ(fate.drop, LineFate::Drop::noServer);
        ASSERT_EQ(fate.sent.size(), 1u);
        EXPECT_TRUE(fate.sent[0].answered);
        std::vector<std::string> log;
        for (const LineFate::LogEntry& entry : fate.log)
            log.push_back(std::string(1, entry.mark) + " " + std::string(entry.text));
        const std::string dropped = "- " + dropEntry(LineFate::Drop::noServer, 1000);
        using Entries = std::vector<std::string>;
        EXPECT_EQ(log, logSent ? (Entries{"> a|ping|b", "= pong", dropped})
                               : (Entries{"> a|ping|b", dropped}));
    }
}

}  // namespace
}  // namespace varimux
