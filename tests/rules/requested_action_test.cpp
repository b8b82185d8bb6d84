/*
 * Tests requestedAction, which tells whether a text asks for an action and returns the text after
 * the action's word. The word matches in any letter case. The read-file and copy words may follow
 * leading blanks, must be followed by a blank or the end, and keep everything after the word as
 * rest. Stop and start must be the entire text.
 */
#include "rules/requested_action.h"

#include <gtest/gtest.h>

#include <string>

namespace varimux {
namespace {

struct ActionCase {
    std::string text;
    ActionKind kind;
    std::string rest;

    // Prints only the text, so a failing instance is named by its input and not by its expected
    // fields.
    friend void PrintTo(const ActionCase& c, std::ostream* os) {
        *os << ::testing::PrintToString(c.text);
    }
};

class RequestedActionTest : public ::testing::TestWithParam<ActionCase> {};

TEST_P(RequestedActionTest, TellsTheActionAndWhatFollowsItsWord) {
    // rest is compared in every case, so it must come back empty whenever no action is found.
    RequestedAction action = requestedAction(GetParam().text);
    EXPECT_EQ(action.kind, GetParam().kind);
    EXPECT_EQ(action.rest, GetParam().rest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestedActionTest,
    ::testing::Values(
        ActionCase{"<readfile> menu.txt", ActionKind::readFile, " menu.txt"},
        // The name is what follows the word, wherever the word stands.
        ActionCase{"  <readfile> ok.txt", ActionKind::readFile, " ok.txt"},
        ActionCase{"\t<READFILE>\tmy file.txt\n", ActionKind::readFile, "\tmy file.txt\n"},
        ActionCase{"<readfile>", ActionKind::readFile, ""},
        ActionCase{"<readfile>x", ActionKind::none, ""},
        ActionCase{"x <readfile> a", ActionKind::none, ""},
        ActionCase{"<Copy> to from", ActionKind::copyFile, " to from"},
        ActionCase{" <copy>", ActionKind::copyFile, ""},
        // Stop and start are the whole text, nothing around them.
        ActionCase{"<stop>", ActionKind::stopServer, ""},
        ActionCase{"<STOP>", ActionKind::stopServer, ""},
        ActionCase{"<stop> now", ActionKind::none, ""}, ActionCase{" <stop>", ActionKind::none, ""},
        ActionCase{"<start>", ActionKind::startServer, ""},
        ActionCase{"<start>\n", ActionKind::none, ""}, ActionCase{"", ActionKind::none, ""},
        ActionCase{"  \n", ActionKind::none, ""}, ActionCase{"<string1>", ActionKind::none, ""}));

}  // namespace
}  // namespace varimux
