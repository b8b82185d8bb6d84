#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "busy_loops.h"
#include "varimux_session.h"

namespace e2e {
namespace {

using Entries = std::vector<std::string>;
using varimux::testing::BusyLoops;

// More than the server's input pipe holds, yet less than that pipe, Varimux's read and
// its own input pipe hold together: the send returns while Varimux's write is blocked.
constexpr std::size_t sentBytes = 150 * 1024;

// The run's last events; the client's lines read once the server's input had closed are
// each logged as dropped, which is no event of the run's.
Entries lastEvents(const ScratchFolder& folder, std::size_t count) {
    Entries events = logEntries(folder.read("run.log"), '-');
    std::erase(events, "Line dropped: the run is ending, and the server's input is closed");
    return Entries(events.end() - static_cast<std::ptrdiff_t>(std::min(count, events.size())),
                   events.end());
}

// A client that has gone (nobody reads Varimux's output) is known at once, even while
// the server reads and writes nothing: the server gets the stop's grace and the hard stop,
// and Varimux's write blocked on the server ends with it.
TEST(ClientGone, AServerThatReadsNothingGetsTheGraceAndTheHardStop) {
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Varimux]\nTerminateHard := on\nStopGrace := 200\n");
    VarimuxSession varimux("/l run.log " + testServerCommand("sleeper"), folder.path());
    varimux.waitForOutput("ready\n");
    std::string lines;
    while (lines.size() < sentBytes)
        lines += "a line that the server never reads\n";
    varimux.send(lines);
    varimux.closeOutput();
    varimux.closeInput();
    varimux.finish();
    EXPECT_EQ(varimux.exitCode(), 128 + SIGKILL);
    EXPECT_EQ(lastEvents(folder, 4), (Entries{"Client closed", "Stopping server (hard)",
                                              "Server ended: killed by SIGKILL", "Closing log"}));
}

// Without the hard stop, a server that outlives the grace is let go, and named. The
// grace is the real one here.
TEST(ClientGone, AServerLetGoIsNamedInTheLogAndToTheUser) {
    ScratchFolder folder;
    VarimuxSession varimux("/l run.log " + testServerCommand("deaf"), folder.path());
    varimux.send("pid\n");
    const std::string started = varimux.waitForOutput("ready\npid=1\n");
    const std::string pid =
        started.substr(started.find("pid=") + 4,
                       started.find('\n', started.find("pid=")) - started.find("pid=") - 4);
    varimux.closeOutput();
    varimux.closeInput();
    varimux.finish();
    EXPECT_EQ(varimux.exitCode(), 0);
    EXPECT_EQ(lastEvents(folder, 4), (Entries{"Client closed", "Stopping server communication",
                                              "Server let go: process " + pid, "Closing log"}));
    EXPECT_NE(varimux.errors().find("(process " + pid + ")"), std::string::npos)
        << varimux.errors();
}

// The server learns at once that nobody reads, as in a pipeline: a server that writes
// without end dies on its broken pipe, and the run ends with its status, every time.
TEST(ClientGone, AServerThatFloodsEndsOnItsBrokenPipeAtOnce) {
    BusyLoops load;
    for (int run = 0; run < 20; ++run) {
        ScratchFolder folder;
        VarimuxSession varimux("/l run.log " + testServerCommand(), folder.path());
        varimux.send("flood:100000000\n");
        varimux.waitForOutput("ready\nflood");
        varimux.closeOutput();
        varimux.finish();
        ASSERT_EQ(varimux.exitCode(), 128 + SIGPIPE) << "run " << run << ": " << varimux.errors();
        ASSERT_EQ(lastEvents(folder, 4),
                  (Entries{"Client closed", "Stopping server communication",
                           "Server ended: killed by SIGPIPE", "Closing log"}))
            << "run " << run;
    }
}

// Once the client has gone, the run's end closes the server's input: a client line read
// after that never reaches the server, and the log says so where it used to say "}" as if
// it had gone on.
TEST(ClientGone, ALineReadAfterTheServersInputClosedIsLoggedAsDropped) {
    ScratchFolder folder;
    folder.write("Varimux.ini",
                 "[Varimux]\nLogSent := on\nTerminateHard := on\nStopGrace := 1000\n");
    VarimuxSession varimux("/l run.log " + testServerCommand("deaf"), folder.path());
    varimux.send("before\n");
    varimux.waitForOutput("ready\ngot[before]\n");
    varimux.closeOutput();
    for (int patience = 0; patience < 2000; ++patience) {
        if (folder.read("run.log").find("Stopping server (hard)") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    varimux.send("after\n");
    varimux.closeInput();
    varimux.finish();
    Entries lines;
    for (const std::string& entry : markedLogEntries(folder.read("run.log"), ">}-")) {
        if (!entry.starts_with("- ") || entry.starts_with("- Line") ||
            entry.starts_with("- Stopping"))
            lines.push_back(entry);
    }
    EXPECT_EQ(lines, (Entries{"> before", "} before", "- Stopping server (hard)", "> after",
                              "- Line dropped: the run is ending, and the server's input is "
                              "closed"}));
}

}  // namespace
}  // namespace e2e
