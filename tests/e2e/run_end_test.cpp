#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "busy_loops.h"
#include "varimux_session.h"

namespace e2e {
namespace {

using Entries = std::vector<std::string>;

Entries lastEvents(const ScratchFolder& folder, std::size_t count) {
    Entries events = logEntries(folder.read("run.log"), '-');
    return Entries(events.end() - static_cast<std::ptrdiff_t>(std::min(count, events.size())),
                   events.end());
}

TEST(ClientEnd, ReachesTheServerWhichAnswersAtItsEndOfInput) {
    ScratchFolder folder;
    VarimuxSession varimux("/l run.log " + testServerCommand("reverse"), folder.path());
    varimux.send("c\nb\na\n");
    varimux.closeInput();
    EXPECT_EQ(varimux.finish(), "a\nb\nc\n");
    EXPECT_EQ(varimux.exitCode(), 0);
    EXPECT_EQ(lastEvents(folder, 3),
              (Entries{"Client closed", "Stopping server communication", "Closing log"}));
}

TEST(ClientEnd, WhatTheServerWritesAfterTheClientClosedArrivesEveryTime) {
    BusyLoops load;
    for (int run = 0; run < 200; ++run) {
        ScratchFolder folder;
        VarimuxSession varimux(testServerCommand(), folder.path());
        varimux.send("a\nb\nquit\n");
        varimux.closeInput();
        ASSERT_EQ(varimux.finish(), "ready\ngot[a]\ngot[b]\n")
            << "run " << run << ", standard error: " << varimux.errors();
    }
}

// Before the client's end reached the server, every server held the run for the whole
// grace; now only one that takes no notice of the end does, and a hard stop ends it.
TEST(ClientEnd, AServerThatIgnoresTheEndGetsTheGraceAndTheHardStop) {
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Varimux]\nTerminateHard := on\n");
    VarimuxSession varimux("/l run.log " + testServerCommand("deaf"), folder.path());
    varimux.send("last\n");
    varimux.waitForOutput("ready\ngot[last]\n");
    varimux.closeInput();
    EXPECT_EQ(varimux.finish(), "ready\ngot[last]\n");
    EXPECT_EQ(varimux.exitCode(), 0);
    EXPECT_EQ(lastEvents(folder, 3),
              (Entries{"Client closed", "Stopping server (hard)", "Closing log"}));
}

TEST(ServerEnd, VarimuxExitsWithTheServersStatus) {
    ScratchFolder folder;
    VarimuxSession varimux(testServerCommand(), folder.path());
    varimux.send("exit:7\n");
    EXPECT_EQ(varimux.finish(), "ready\n");
    EXPECT_EQ(varimux.exitCode(), 7);
}

}  // namespace
}  // namespace e2e
