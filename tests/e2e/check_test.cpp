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

// A section header or a setting's key one slip away from a known one is named with it; one
// far from all of them is told with the list of what there is.
TEST(Check, NamesTheSectionOrSettingMeant) {
    struct Case {
        std::string line;
        std::string told;
    };
    for (const Case& c : {
             Case{"[Sever2Client]",
                  "'[Sever2Client]' is no section header (is [Server2Client] "
                  "meant?), so the lines after it join the section above"},
             Case{"[client2sevrer]",
                  "'[client2sevrer]' is no section header (is [Client2Server] "
                  "meant?), so the lines after it join the section above"},
             Case{"[Notes]",
                  "'[Notes]' is no section header (those are [Client2Server], [Server2Client], "
                  "[Client2Client], [Server2Server] and [Varimux]), so the lines after it join "
                  "the section above"},
             Case{"Lgo := x.log", "'Lgo' is no [Varimux] setting (is Log meant?) and is ignored"},
             Case{"stopgrase := 10",
                  "'stopgrase' is no [Varimux] setting (is StopGrace meant?) "
                  "and is ignored"},
             Case{"Colour := red", "'Colour' is no [Varimux] setting and is ignored"},
         }) {
        const SessionEnd end =
            runSession({.options = "--check rules.ini",
                        .files = {{"rules.ini", "[Varimux]\nCommandLine := " +
                                                    asTranslationValue(testServerCommand()) + "\n" +
                                                    c.line + "\n"}}});
        EXPECT_EQ(end.errors, "varimux: rules.ini, line 3: " + c.told + ".\n") << c.line;
        EXPECT_EQ(end.status, 1) << c.line;
    }
}

// Whatever bytes a file or an argument holds, the check writes none of them raw: every text
// of theirs it shows is escaped as --list escapes a rule.
TEST(Check, ShowsNoControlByteRaw) {
    const std::string escape = "\x1b[35m";
    const SessionEnd end = runSession(
        {.words = {"--check", "-w", "far" + escape, "rules.ini"},
         .files = {
             {"rules.ini", "[Varimux]\nCommandLine := " + asTranslationValue(testServerCommand()) +
                               "\nDebug := " + escape + "\n[Client2Server]\nx := <readfile> " +
                               escape + "f\n[" + escape + "]\nk" + escape + ":= v\n"}}});
    const std::string shown = "\\x1B[35m";
    for (const std::string& told : {
             "line 3: Debug takes 0, 1, 2 or 3, not '" + shown + "'; it counts as 0.\n",
             "line 6: '[" + shown + "]' is no section header (those are",
             std::string("line 7: no blank stands before ':=', so its last character is lost and "
                         "the key reads 'k\\x1B[35'.\n"),
             "the working folder far" + shown + " cannot be used (",
         }) {
        EXPECT_NE(end.errors.find(told), std::string::npos) << told << "\n" << end.errors;
    }
#ifndef _WIN32
    // Windows takes a control byte in a file's name for no name at all, not a missing file.
    EXPECT_NE(end.errors.find("the rule 'x' reads with <readfile> " + shown +
                              "f, which does not exist.\n"),
              std::string::npos)
        << end.errors;
#endif
    for (const std::string& row : {"  [Client2Server] x: send the file " + shown + "f\n",
                                   "  WorkingFolder := far" + shown + "\n"}) {
        EXPECT_NE(end.output.find(row), std::string::npos) << row << "\n" << end.output;
    }
    EXPECT_EQ(end.output.find('\x1b'), std::string::npos) << end.output;
    EXPECT_EQ(end.errors.find('\x1b'), std::string::npos) << end.errors;
    EXPECT_EQ(end.status, 1);
}

// Without a working folder the check shows the folder a run would choose: the program's
// own when the command line names it by its path, the current one for a bare name.
TEST(Check, ShowsTheFolderTheServerWouldStartIn) {
    const std::string program = testServerProgram();
    const std::string folder = program.substr(0, program.find_last_of("/\\") + 1);
    for (const auto& [commandLine, shown] : {
             std::pair{
                 asTranslationValue(testServerCommand()),
                 "(none: the folder of the server's program, " + asTranslationValue(folder) + ")"},
             std::pair{std::string("varimux-test-bare-name -x"),
                       std::string("(none: the current folder, where a program found on the "
                                   "search path starts)")},
         }) {
        const SessionEnd end = runSession(
            {.options = "--check rules.ini",
             .files = {{"rules.ini", "[Varimux]\nCommandLine := " + commandLine + "\n"}}});
        EXPECT_NE(end.output.find("\n  WorkingFolder := " + shown + "\n"), std::string::npos)
            << end.output;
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
