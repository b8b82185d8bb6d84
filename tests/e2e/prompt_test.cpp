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

// A prompt goes on after the pause exactly when the whole line's translation cannot change
// it; otherwise, and when the console echoes whole lines, it waits for its line end. (Any
// rule of the server's side, or any answer to the client, once held every prompt back.) A
// stop then relays it as the stopped server's last line, ended, before the next server's
// lines (it was once dropped, or not, as a race between the stopped server's end and the
// new server's first line decided).
TEST(Prompt, GoesOnEarlyOnlyWhenNothingCanChangeIt) {
    struct Case {
        const char* options;
        const char* setting;
        const char* rules;
        bool passes;
        // The prompt's line as the stop ends it, translated as every line is.
        const char* ended = ">>> ";
    } cases[] = {
        {"", "", "", true},
        {"", "", "[Server2Client]\nx := y\n", true},
        {"", "", "[Server2Server]\nx := y\n", true},
        {"", "", "[Client2Client]\nname := Varimux\n", true},
        {"", "PromptPause := off\n", "", false},
        // A rule that touches the prompt, a key that may cross the pause, an answer's key
        // that begins with the prompt.
        {"", "", "[Server2Client]\n>> := ]]\n", false, "]]> "},
        {"", "", "[Server2Client]\n> x := y\n", false},
        {"", "", "[Server2Server]\n>>> quit := bye\n", false},
#ifndef _WIN32
        // Windows would open a console of its own for the echo.
        {"/d 1 ", "", "", false},
        {"/d 2 ", "", "", false},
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
            const std::string shown = test.passes ? "ready\n>>> " : "ready\n";
            varimux.waitForOutput(shown);
            // Well past the pause: a prompt that could go on has gone by now.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            varimux.send("STOP\nSTART\n");
            const std::string expected = "ready\n" + std::string(test.ended) + "\nready\n";
            EXPECT_EQ(varimux.waitForOutput(expected), expected)
                << test.options << test.setting << test.rules;
            varimux.send("quit\n");
            EXPECT_EQ(varimux.finish(), expected) << test.options << test.setting << test.rules;
        }
}

// A rule that renames a word of the server's answers leaves the prompt alone: the prompt
// is seen before anything is typed, and the rest of its line is translated with the whole
// line. An answer Varimux gives the client meanwhile waits for the prompt's line to end,
// so no line is joined to the prompt; with LogSent the prompt is logged when it is sent.
TEST(Prompt, PassesWithRulesAndTheRestOfItsLineIsTranslated) {
    ScratchFolder folder;
    folder.write("Varimux.ini",
                 "[Varimux]\nLogSent := on\n[Server2Client]\ngot := GOT\n"
                 "[Client2Client]\nname := Varimux\n");
    VarimuxSession varimux("/l run.log " + testServerCommand(), folder.path());
    varimux.send(promptRequest);
    EXPECT_EQ(varimux.waitForOutput("ready\n>>> "), "ready\n>>> ");
    varimux.send("name\nx\n");
    const std::string expected = "ready\n>>> GOT[x]\nVarimux\n";
    EXPECT_EQ(varimux.waitForOutput(expected), expected);
    varimux.send("quit\n");
    EXPECT_EQ(varimux.finish(), expected);
    EXPECT_EQ(markedLogEntries(folder.read("run.log"), "<{"),
              (Entries{"< ready", "{ ready", "{ >>> ", "< >>> got[x]", "{ GOT[x]"}));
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
