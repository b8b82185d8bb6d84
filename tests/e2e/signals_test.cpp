#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "varimux_session.h"

namespace e2e {
namespace {

using Entries = std::vector<std::string>;

void signalVarimux(const VarimuxSession& varimux, int signal) {
    ::kill(static_cast<pid_t>(varimux.processId()), signal);
}

TEST(ControlSignals, CtrlCAndBreakReachTheServerWhileVarimuxGoesOn) {
    ScratchFolder folder;
    VarimuxSession varimux("/d 1 /l run.log " + testServerCommand("signals"), folder.path());
    std::string expected = "ready\n";
    varimux.waitForOutput(expected);
    signalVarimux(varimux, SIGINT);
    expected += "signal INT\n";
    varimux.waitForOutput(expected);
    signalVarimux(varimux, SIGQUIT);
    expected += "signal QUIT\n";
    varimux.waitForOutput(expected);
    varimux.send("still here\n");
    expected += "got[still here]\n";
    EXPECT_EQ(varimux.waitForOutput(expected), expected);

    // A request to end is shown and logged, then ends Varimux at once.
    signalVarimux(varimux, SIGTERM);
    EXPECT_EQ(varimux.finish(), expected);
    EXPECT_EQ(varimux.exitCode(), 128 + SIGTERM);
    Entries events = logEntries(folder.read("run.log"), '-');
    EXPECT_EQ(
        Entries(events.begin() + 3, events.end()),
        (Entries{"Control signal CTRL-C", "Control signal BREAK", "Control signal SHUTDOWN"}));
}

TEST(ControlSignals, WithoutDebuggingSignalsArePassedOnButNotLogged) {
    ScratchFolder folder;
    VarimuxSession varimux("/l run.log " + testServerCommand("signals"), folder.path());
    varimux.waitForOutput("ready\n");
    signalVarimux(varimux, SIGINT);
    varimux.waitForOutput("ready\nsignal INT\n");
    varimux.send("quit\n");
    EXPECT_EQ(varimux.finish(), "ready\nsignal INT\n");
    for (const std::string& event : logEntries(folder.read("run.log"), '-')) {
        EXPECT_EQ(event.find("Control signal"), std::string::npos);
    }
}

TEST(ControlSignals, OptionCLeavesCtrlCToItsDefault) {
    ScratchFolder folder;
    VarimuxSession varimux("/c /d 1 " + testServerCommand("signals"), folder.path());
    varimux.waitForOutput("ready\n");
    signalVarimux(varimux, SIGINT);
    EXPECT_EQ(varimux.finish(), "ready\n");
    EXPECT_EQ(varimux.exitCode(), 128 + SIGINT);
}

}  // namespace
}  // namespace e2e
