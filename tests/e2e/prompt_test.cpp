#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "busy_loops.h"
#include "varimux_session.h"

namespace e2e {
namespace {

using Entries = std::vector<std::string>;
using varimux::testing::BusyLoops;

// emit: the server writes ">>> " and waits, as an interactive interpreter does.
const std::string promptRequest = "emit:3e3e3e20\n";

TEST(Prompt, AServersTextWithoutLineEndArrivesAfterAPause) {
    ScratchFolder folder;
    VarimuxSession varimux("/l run.log " + testServerCommand(), folder.path());
    varimux.send(promptRequest);
    // Nothing follows the prompt until the client answers it.
    EXPECT_EQ(varimux.waitForOutput("ready\n>>> "), "ready\n>>> ");
    varimux.send("x\n");
    EXPECT_EQ(varimux.waitForOutput("ready\n>>> got[x]\n"), "ready\n>>> got[x]\n");
    varimux.send("quit\n");
    EXPECT_EQ(varimux.finish(), "ready\n>>> got[x]\n");
    // The log has the line once it is whole.
    EXPECT_EQ(logEntries(folder.read("run.log"), '<'), (Entries{"ready", ">>> got[x]"}));
}

// When a rule, an answer or the console needs the server's line whole, or another line may
// reach the client meanwhile (an answer of Varimux's own, which must not land inside the
// prompt's line), the prompt waits for its line end. A stop then relays it as the stopped
// server's last line, ended, before the next server's lines (it was once dropped, or not,
// as a race between the stopped server's end and the new server's first line decided).
TEST(Prompt, WaitsForItsLineEndWhenTheLineIsNeededWhole) {
    struct Case {
        const char* options;
        const char* setting;
        const char* rules;
    } cases[] = {
        {"", "PromptPause := off\n", ""},
        {"", "", "[Client2Client]\nname := Varimux\n"},
        {"", "", "[Server2Client]\nx := y\n"},
        {"", "", "[Server2Server]\nx := y\n"},
#ifndef _WIN32
        // Windows would open a console of its own for the echo.
        {"/d 1 ", "", ""},
        {"/d 2 ", "", ""},
#endif
    };
    BusyLoops load;
    for (int run = 0; run < 3; ++run)
        for (const Case& test : cases) {
            ScratchFolder folder;
            folder.write("Varimux.ini", "[Varimux]\n" + std::string(test.setting) +
                                            "[Client2Server]\nSTOP := <stop>\nSTART := <start>\n" +
                                            test.rules);
            VarimuxSession varimux(test.options + testServerCommand(), folder.path());
            varimux.send(promptRequest);
            varimux.waitForOutput("ready\n");
            // Well past the pause: a prompt that could go on has gone by now.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            varimux.send("STOP\nSTART\n");
            varimux.waitForOutput("ready\n>>> \nready\n");
            varimux.send("quit\n");
            EXPECT_EQ(varimux.finish(), "ready\n>>> \nready\n")
                << test.options << test.setting << test.rules;
        }
}

// A stopped server's prompt gets its line end, so the new server's lines are not held
// behind a line that will never end.
TEST(Prompt, AStoppedServersPromptIsEndedBeforeTheNextServersLines) {
    ScratchFolder folder;
    folder.write("Varimux.ini",
                 "[Varimux]\nStopGrace := 0\n[Client2Server]\nSTOP := <stop>\nSTART := <start>\n");
    VarimuxSession varimux(testServerCommand(), folder.path());
    varimux.send(promptRequest);
    varimux.waitForOutput("ready\n>>> ");
    varimux.send("STOP\nSTART\n");
    EXPECT_EQ(varimux.waitForOutput("ready\n>>> \nready\n"), "ready\n>>> \nready\n");
    varimux.send("quit\n");
    EXPECT_EQ(varimux.finish(), "ready\n>>> \nready\n");
}

}  // namespace
}  // namespace e2e
