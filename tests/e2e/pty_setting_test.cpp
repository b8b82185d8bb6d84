// The setting of a terminal for the server on every system: --check shows it, and a
// system with no terminal to give refuses a run that asks for one.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/pseudo_terminal.h"
#include "varimux_session.h"

namespace e2e {
namespace {

// The same setting is tried two ways: as the --pty option, and as "Pty := on" in the file's
// [Varimux] section with no option given. --check must print the same line for both.
TEST(PtySetting, CheckShowsItFromTheOptionOrTheFile) {
    for (const auto& [options, file] :
         {std::pair<std::string, std::string>{"--check --pty rules.ini", ""},
          {"--check rules.ini", "Pty := on\n"}}) {
        const SessionEnd end =
            runSession({.options = options, .files = {{"rules.ini", "[Varimux]\n" + file}}});
        EXPECT_NE(end.output.find("\n  Pty := on\n"), std::string::npos) << end.output;
    }
}

TEST(PtySetting, TranslateTellsItBesideTheDecisions) {
    const SessionEnd end = runSession({.options = "--translate --pty client rules.ini",
                                       .input = "hello\n",
                                       .closesInput = true,
                                       .files = {{"rules.ini", "[Client2Server]\nhello := hi\n"}}});
    // --translate decides the lines as on pipes, so the terminal setting only shows as a note on
    // standard error. The rule hello := hi still turns "hello" into "hi".
    EXPECT_EQ(end.errors,
              "varimux: the server would run on a terminal of its own (Pty := on); the lines are "
              "decided as on pipes.\n");
    EXPECT_NE(end.output.find("to server: hi\n"), std::string::npos) << end.output;
    EXPECT_EQ(end.status, 0);
}

TEST(PtySetting, ASystemWithoutATerminalToGiveRefusesIt) {
    // This test runs only where pseudoTerminalsAvailable is false.
    if (varimux::platform::pseudoTerminalsAvailable) GTEST_SKIP() << "terminals can be had here";
    const SessionEnd end =
        runSession({.options = "--pty", .server = "echo", .input = "x\n", .closesInput = true});
    // Status 2 and empty output show that the run was refused with nothing relayed. rfind at
    // position 0 checks that the errors begin with the message.
    EXPECT_EQ(end.status, 2);
    EXPECT_EQ(end.output, "");
    EXPECT_EQ(end.errors.rfind("varimux: --pty cannot be had on this system", 0), 0u) << end.errors;
}

}  // namespace
}  // namespace e2e
