#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "varimux_session.h"

namespace e2e {
namespace {

using Entries = std::vector<std::string>;

// More than the server's input pipe holds, yet less than that pipe, Varimux's read and
// its own input pipe hold together: the send returns while Varimux's write is blocked.
constexpr std::size_t sentBytes = 150 * 1024;

TEST(BlockedServer, AServerThatReadsNothingCannotHoldTheRunAfterTheClientHasGone) {
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Varimux]\nTerminateHard := on\n");
    VarimuxSession varimux("/l run.log " + testServerCommand("sleeper"), folder.path());
    varimux.waitForOutput("ready\n");
    std::string lines;
    while (lines.size() < sentBytes)
        lines += "a line that the server never reads\n";
    varimux.send(lines);
    varimux.closeInput();
    EXPECT_EQ(varimux.finish(), "ready\n");
    EXPECT_EQ(varimux.exitCode(), 0);
    Entries events = logEntries(folder.read("run.log"), '-');
    EXPECT_EQ(Entries(events.end() - 3, events.end()),
              (Entries{"Client closed", "Stopping server (hard)", "Closing log"}));
}

}  // namespace
}  // namespace e2e
