// --check as a rule author uses it: the slips it finds, the rules it lists, the engine each
// section gets.

#include <gtest/gtest.h>

#include <string>

#include "varimux_session.h"

namespace e2e {
namespace {

// Each slip is told on its own line, the rules load as written and the check ends with 1.
TEST(Check, TellsEachTagSlipWithItsLine) {
    struct Case {
        std::string rule;
        std::string slip;
        std::string meant;
    };
    for (const Case& c : {
             Case{"a := <strin> x", "<strin>", "<string>"},
             Case{"a := <readfiel> menu.txt", "<readfiel>", "<readfile>"},
             Case{"a := <String1>", "<String1>", "<string1>"},
             Case{"a := <string10>", "<string10>", "<string1>"},
             Case{"a := <stpo>", "<stpo>", "<stop>"},
             Case{"a := <strat>", "<strat>", "<start>"},
             Case{"a := <cpy> a b", "<cpy>", "<copy>"},
         }) {
        const SessionEnd end =
            runSession({.options = "--check rules.ini",
                        .files = {{"rules.ini", "[Varimux]\nCommandLine := " +
                                                    asTranslationValue(testServerCommand()) +
                                                    "\n[Client2Server]\n" + c.rule + "\n"}}});
        EXPECT_EQ(end.errors, "varimux: rules.ini, line 4: '" + c.slip +
                                  "' is no tag or action word (is " + c.meant +
                                  " meant?), so it is sent as written.\n")
            << c.rule;
        EXPECT_NE(end.output.find("[Client2Server]: 1 rule,"), std::string::npos) << end.output;
        EXPECT_EQ(end.status, 1) << c.rule;
    }
}

// Words the rules read, in the letter case they read them, and words far from every tag,
// are no slips.
TEST(Check, PassesTagsActionWordsAndOtherBracketedText) {
    const SessionEnd end = runSession(
        {.options = "--check rules.ini",
         .files = {
             {"rules.ini", "[Varimux]\nCommandLine := " + asTranslationValue(testServerCommand()) +
                               "\n[Client2Server]\na := <STOP>\nb := <string> <string9>\n"
                               "c := <b>bold</b> <html> < string>\n"}}});
    EXPECT_EQ(end.errors, "");
    EXPECT_EQ(end.status, 0);
}

// The list shows each rule in the order the rules apply, every byte a person could not see
// escaped, and a table too large for Hyperscan's quick compile gets the automaton whatever
// the machine.
TEST(Check, ListsEveryRuleVisiblyWithItsSectionsEngine) {
    std::string manyKeys;
    for (int i = 0; i < 5000; ++i)
        manyKeys += "key" + std::to_string(i) + " := k\n";
    const SessionEnd end =
        runSession({.options = "--check --list rules.ini",
                    .files = {{"rules.ini", "[Varimux]\nCommandLine := " +
                                                asTranslationValue(testServerCommand()) +
                                                "\n[Client2Server]\nzz := tab\\there\\x20\n"
                                                "no\xC2\xA0space := a\\\\b\nab := caf\xC3\xA9\n"
                                                "[Server2Server]\n" +
                                                manyKeys}}});
    EXPECT_EQ(end.errors, "");
    EXPECT_EQ(end.status, 0);
    const std::string listed = "[Client2Server]: 3 rules, 0 with string tags; keys found by ";
    const std::size_t section = end.output.find(listed);
    ASSERT_NE(section, std::string::npos) << end.output;
    const std::size_t rules = end.output.find('\n', section) + 1;
    EXPECT_EQ(end.output.substr(rules, end.output.find("[Server2Client]") - rules),
              "  ab := caf\xC3\xA9\n"
              "  no\\xC2\\xA0space := a\\\\b\n"
              "  zz := tab\\there\\x20\n");
    EXPECT_NE(end.output.find("[Server2Server]: 5000 rules; keys found by the automaton\n"
                              "  key0 := k\n  key1 := k\n  key10 := k\n"),
              std::string::npos);
}

}  // namespace
}  // namespace e2e
