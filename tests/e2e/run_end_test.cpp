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

// A client that closed its input but still reads is served as a pipe serves it, with no
// timer: every line it sent reaches a server that starts reading only after longer than
// any grace (they were once dropped after 5 s without progress), and the run ends with
// the server's status.
TEST(ClientEnd, EveryLineReachesAServerThatReadsLate) {
    BusyLoops load;
    ScratchFolder folder;
    VarimuxSession varimux("/l run.log " + testServerCommand("late"), folder.path());
    std::string lines;
    std::string expected = "ready\n";
    for (int i = 0; i < 2000; ++i) {
        const std::string line = "line " + std::to_string(i) + std::string(80, '.');
        lines += line + "\n";
        expected += "got[" + line + "]\n";
    }
    varimux.send(lines);
    varimux.closeInput();
    EXPECT_EQ(varimux.finish(), expected);
    EXPECT_EQ(varimux.exitCode(), 0);
    EXPECT_EQ(lastEvents(folder, 3),
              (Entries{"Client closed", "Stopping server communication", "Closing log"}));
}

// What the server writes after the client closed arrives however long the server takes
// (it was once lost after the stop's grace, with status 0), and its status is the run's.
// The grace is short here; the late reader above outlasts the default one.
TEST(ClientEnd, ALateAnswerArrivesAndTheServersStatusIsTheRuns) {
    BusyLoops load;
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Varimux]\nStopGrace := 300\n");
    VarimuxSession varimux("/l run.log " + testServerCommand(), folder.path());
    varimux.send("late-exit:1500:3\n");
    varimux.closeInput();
    EXPECT_EQ(varimux.finish(), "ready\nlate\n");
    EXPECT_EQ(varimux.exitCode(), 3);
    EXPECT_EQ(lastEvents(folder, 3),
              (Entries{"Client closed", "Stopping server communication", "Closing log"}));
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
