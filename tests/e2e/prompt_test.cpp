#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "busy_loops.h"
#include "driver/log_entry.h"
#include "platform/files.h"
#include "varimux_session.h"

namespace e2e {
namespace {

using Entries = std::vector<std::string>;
using varimux::testing::BusyLoops;

// emit: the server writes ">>> " and waits, as an interactive interpreter does.
const std::string promptRequest = "emit:3e3e3e20\n";

// Waits until Varimux's standard error holds text; generous, only so a broken run ends.
void waitForErrors(VarimuxSession& varimux, const std::string& text) {
    for (int patience = 0; patience < 3000; ++patience) {
        if (varimux.errors().find(text) != std::string::npos) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "not on standard error: " << text;
}

// The stamp of the log's first entry that reads "mark text"; none when there is no such entry.
std::optional<std::uint32_t> stampOf(const std::string& log, const std::string& entry) {
    const std::string_view lineEnd = varimux::platform::textLineEnd;
    for (std::size_t start = 0, end; (end = log.find(lineEnd, start)) != std::string::npos;
         start = end + lineEnd.size()) {
        const auto parsed =
            varimux::parseLogEntry(std::string_view(log).substr(start, end - start));
        if (parsed && std::string{parsed->mark, ' '}.append(parsed->text) == entry)
            return parsed->elapsedMs;
    }
    return std::nullopt;
}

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
// rule of the server's side, or any answer to the client, once held every prompt back; a
// string-tag rule whose key came after the prompt once rewrote the line around a prompt
// that had gone on, giving "abc  K]" for "[abc K]".) The line is then translated whole. A
// stop relays the next prompt as the stopped server's last line, ended, before the next
// server's lines (it was once dropped, or not, as a race between the stopped server's end
// and the new server's first line decided).
TEST(Prompt, GoesOnEarlyOnlyWhenNothingCanChangeIt) {
    struct Case {
        const char* options;
        const char* setting;
        const char* rules;
        bool passes;
        // The prompt's line once the server ends it with "K", as the client gets it.
        const char* whole = ">>> K";
        // The prompt's line as the stop ends it, translated as every line is.
        const char* ended = ">>> ";
    } cases[] = {
        {"", "", "", true},
        {"", "", "[Server2Client]\nx := y\n", true},
        {"", "", "[Server2Client]\nK := k\n", true, ">>> k"},
        {"", "", "[Server2Server]\nx := y\n", true},
        {"", "", "[Client2Client]\nname := Varimux\n", true},
        // String tags on the client's side alone.
        {"", "", "[Client2Server]\nx := <string>\n", true},
        {"", "PromptPause := off\n", "", false},
        // A rule that touches the prompt, a key that may cross the pause, an answer's key
        // that begins with the prompt, a rule that takes over the whole line.
        {"", "", "[Server2Client]\n>> := ]]\n", false, "]]> K", "]]> "},
        {"", "", "[Server2Client]\n> x := y\n", false},
        {"", "", "[Server2Server]\n>>> quit := bye\n", false},
        {"", "", "[Server2Client]\nK := [<string>]\n", false, "[>>> K]"},
        {"", "", "[Server2Client]\nK := <string2>\n", false, "K"},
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
            // Well past the pause: a prompt that could go on has gone by now, and no other.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_EQ(varimux.waitForOutput(shown), shown)
                << test.options << test.setting << test.rules;
            varimux.send("emit:4b0a\n" + promptRequest + "STOP\nSTART\n");
            const std::string expected =
                "ready\n" + std::string(test.whole) + "\n" + std::string(test.ended) + "\nready\n";
            EXPECT_EQ(varimux.waitForOutput(expected), expected)
                << test.options << test.setting << test.rules;
            varimux.send("quit\n");
            EXPECT_EQ(varimux.finish(), expected) << test.options << test.setting << test.rules;
        }
}

// A rule that renames a word of the server's answers leaves the prompt alone: the prompt
// is seen before anything is typed, and the rest of its line is translated with the whole
// line. An answer Varimux gives the client at the waiting prompt follows it at once, as the
// server's own reply would, without waiting for the server's next line (it once waited
// for the prompt's line to end, which only the next input did); the log has it there.
// With LogSent the prompt is logged when it is sent.
TEST(Prompt, PassesWithRulesAndAnAnswerFollowsItAtOnce) {
    ScratchFolder folder;
    folder.write("Varimux.ini",
                 "[Varimux]\nLogSent := on\n[Server2Client]\ngot := GOT\n"
                 "[Client2Client]\nname := Varimux\n");
    VarimuxSession varimux("/l run.log " + testServerCommand(), folder.path());
    varimux.send(promptRequest);
    EXPECT_EQ(varimux.waitForOutput("ready\n>>> "), "ready\n>>> ");
    varimux.send("name\n");
    EXPECT_EQ(varimux.waitForOutput("ready\n>>> Varimux\n"), "ready\n>>> Varimux\n");
    varimux.send("x\n");
    const std::string expected = "ready\n>>> Varimux\nGOT[x]\n";
    EXPECT_EQ(varimux.waitForOutput(expected), expected);
    varimux.send("quit\n");
    EXPECT_EQ(varimux.finish(), expected);
    EXPECT_EQ(markedLogEntries(folder.read("run.log"), "<{="),
              (Entries{"< ready", "{ ready", "{ >>> ", "= Varimux", "< >>> got[x]", "{ GOT[x]"}));
}

// A flood of answered lines at a waiting prompt goes on as it comes: 300,000 of them once
// held 1 MiB of answers for the prompt's line end, and then blocked the client's side for
// good, while the server waited for its input.
TEST(Prompt, AFloodOfAnswersAtAWaitingPromptIsNeverHeld) {
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Client2Client]\nping := pong\n");
    VarimuxSession varimux(testServerCommand(), folder.path());
    varimux.send(promptRequest);
    varimux.waitForOutput("ready\n>>> ");
    std::string pings;
    std::string pongs;
    for (int i = 0; i < 300000; ++i) {
        pings += "ping\n";
        pongs += "pong\n";
    }
    varimux.send(pings);
    varimux.closeInput();
    // The server's input ends, and so the prompt's line.
    EXPECT_EQ(varimux.finish(), "ready\n>>> " + pongs + "\n");
}

// While the server is still writing a prompt's line, an answer waits for the line's end
// (or for the server's next pause); it never goes in ahead of what the server wrote
// before it was due.
TEST(Prompt, AnAnswerWhileThePromptsLineGoesOnWaitsForIt) {
    BusyLoops load;
    for (int run = 0; run < 10; ++run) {
        ScratchFolder folder;
        folder.write("Varimux.ini",
                     "[Varimux]\nPromptPause := 500\nServerStderr := own\n"
                     "[Client2Client]\nwhoami := you\n");
        VarimuxSession varimux(testServerCommand(), folder.path());
        varimux.send(promptRequest);
        varimux.waitForOutput("ready\n>>> ");
        // "said " goes on with the prompt's line; standard error tells that it was written.
        varimux.send("emit:7361696420\nerr:written\n");
        waitForErrors(varimux, "written\n");
        // Time for Varimux to read what the server wrote before it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        varimux.send("whoami\nemit:646f6e650a\n");
        const std::string got = varimux.waitForOutput("ready\n>>> said done\nyou\n");
        // Past the pause, "said " may have rested, and the answer gone after it.
        EXPECT_TRUE(got == "ready\n>>> said done\nyou\n" || got == "ready\n>>> said you\ndone\n")
            << got;
        varimux.send("quit\n");
        varimux.finish();
    }
}

// An answer that waits for the end of the prompt's line is logged when it goes out: after
// that line, with a stamp no earlier than the line's end (it was once logged when it was
// decided, as though it had gone out ahead of the line it waited for).
TEST(Prompt, AnAnswerThatWaitsForThePromptsLineIsLoggedWhenItGoesOut) {
    BusyLoops load;
    for (int run = 0; run < 10; ++run) {
        ScratchFolder folder;
        folder.write("Varimux.ini",
                     "[Varimux]\nPromptPause := 1000\nLogSent := on\nServerStderr := own\n"
                     "[Client2Client]\nwhoami := you\n");
        VarimuxSession varimux("/l run.log " + testServerCommand(), folder.path());
        varimux.send(promptRequest);
        varimux.waitForOutput("ready\n>>> ");
        // "said " goes on with the prompt's line, and the pause is long: the line stays open
        // until "done" ends it.
        varimux.send("emit:7361696420\nerr:written\n");
        waitForErrors(varimux, "written\n");
        // Time for Varimux to read what the server wrote before it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        varimux.send("whoami\n");
        // Once the question is logged, its answer has been decided, and waits.
        for (int patience = 0; patience < 3000 && !stampOf(folder.read("run.log"), "> whoami");
             ++patience)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        varimux.send("emit:646f6e650a\n");
        const std::string expected = "ready\n>>> said done\nyou\n";
        EXPECT_EQ(varimux.waitForOutput(expected), expected);
        varimux.send("quit\n");
        varimux.finish();
        const std::string log = folder.read("run.log");
        EXPECT_EQ(markedLogEntries(log, "<="), (Entries{"< ready", "< >>> said done", "= you"}));
        const auto lineEnded = stampOf(log, "< >>> said done");
        const auto answered = stampOf(log, "= you");
        ASSERT_TRUE(lineEnded && answered) << log;
        EXPECT_GE(*answered, *lineEnded) << log;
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
