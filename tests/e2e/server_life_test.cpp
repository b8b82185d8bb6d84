#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "busy_loops.h"
#include "varimux_session.h"

namespace e2e {
namespace {

using Entries = std::vector<std::string>;
using varimux::testing::BusyLoops;

// A grace no test outlasts: a stop that waited for it instead of the server's end would
// hold the run past every timeout of the test.
const std::string graceNoRunOutlasts = "StopGrace := 600000\n";

std::string restartRules(const std::string& mode) {
    return "[Varimux]\n" + graceNoRunOutlasts +
           "CommandLine := " + asTranslationValue(testServerCommand(mode)) +
           "\n[Client2Server]\nhalt := <stop>\nboot := <start>\n";
}

// A server that ends at the end of its input ends on a stop at once: the stop closes its
// input. Its last words, sent as it ends, reach the client before anything of the next
// server's, and the log tells each server's start and end.
TEST(ServerLife, AStopEndsAServerThatEndsOnItsInputAndRelaysItsLastWords) {
    BusyLoops load;
    ScratchFolder folder;
    folder.write("Varimux.ini", restartRules("farewell"));
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const SessionEnd end = runSession(
            {.options = "/l run.log", .input = "one\nhalt\nboot\ntwo\n", .closesInput = true},
            folder);
        ASSERT_EQ(end.output, "ready\ngot[one]\ngot EOF\nready\ngot[two]\ngot EOF\n");
        EXPECT_EQ(end.status, 0);
        const Entries events = end.entries('-');
        const std::string starting = "Starting server: " + testServerCommand("farewell");
        EXPECT_EQ(std::count(events.begin(), events.end(), starting), 2);
        EXPECT_EQ(std::count(events.begin(), events.end(), "Server ended: exit status 0"), 2);
        std::filesystem::remove(folder.path() / "run.log");
    }
}

// One rule may restart: each line of its text that is wholly an action word runs in its
// place.
TEST(ServerLife, OneRuleRestarts) {
    ScratchFolder folder;
    folder.write("Varimux.ini", restartRules("farewell") + "again := <stop>\\n<start>\n");
    const SessionEnd end = runSession({.input = "one\nagain\ntwo\n", .closesInput = true}, folder);
    EXPECT_EQ(end.output, "ready\ngot[one]\ngot EOF\nready\ngot[two]\ngot EOF\n");
}

// A start that fails tells the client as the first one would; lines wait for no server,
// and a run whose last start failed is no success.
TEST(ServerLife, AFailedRestartIsToldToTheClientAndEndsTheRunWithOne) {
    ScratchFolder folder;
    // A copy of the server that the test can take away.
    const std::filesystem::path server =
        folder.path() /
        ("server" + std::filesystem::path(testServerProgram()).extension().string());
    std::filesystem::copy_file(testServerProgram(), server);
    folder.write("Varimux.ini", "[Varimux]\nCommandLine := " + asTranslationValue(server.string()) +
                                    " --server farewell\n[Client2Server]\nhalt := <stop>\n"
                                    "boot := <start>\n");
    VarimuxSession varimux("/l run.log", folder.path());
    varimux.waitForOutput("ready\n");
    std::filesystem::rename(server, folder.path() / "away");
    varimux.send("one\nhalt\nboot\nlost\n");
    varimux.closeInput();
    EXPECT_EQ(varimux.finish(), "ready\ngot[one]\ngot EOF\nError starting server program.\n");
    EXPECT_EQ(varimux.exitCode(), 1);
    const Entries events = logEntries(folder.read("run.log"), '-');
    EXPECT_NE(std::find(events.begin(), events.end(),
                        "Line dropped: a rule stopped the server, and no server has started "
                        "since"),
              events.end());
}

}  // namespace
}  // namespace e2e
