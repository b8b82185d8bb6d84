/*
 * Runs Varimux with a rules file in a scratch folder, drives it against the test server, then
 * reads run.log and filters its entries by their first mark. With LogSent on, > and < show lines
 * as received, } and { show them as sent on, and = shows the answers Varimux gives by itself. The
 * - mark shows events such as rule actions and server starts and stops.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "varimux_session.h"

namespace e2e {
namespace {

using Entries = std::vector<std::string>;

// Each kind of rule leaves its own trace: hello is replaced, secret is dropped, name is answered
// to the client without the server, the server's ping is answered with pong, and backup, STOP and
// START are actions.
TEST(LogSent, ShowsEachLineAsSentTheAnswersDropsAndActions) {
    ScratchFolder folder;
    folder.write("source.txt", "kept\n");
    folder.write("Varimux.ini",
                 "[Varimux]\nLogSent := on\n"
                 "[Client2Server]\n"
                 "hello := hi\n"
                 "secret :=\n"
                 "backup := <copy> copy.txt source.txt\n"
                 "STOP := <stop>\n"
                 "START := <start>\n"
                 "[Client2Client]\n"
                 "name := Varimux\n"
                 "[Server2Server]\n"
                 "ping := pong\n");
    VarimuxSession varimux("/l run.log " + testServerCommand(), folder.path());
    std::string expected = "ready\n";
    varimux.waitForOutput(expected);
    // emit: the server writes "ping", which Varimux answers with "pong" on its own.
    varimux.send("hello\nsecret\nname\nbackup\nemit:70696e670a\n");
    // Only the Varimux line comes from Varimux itself; hi and pong reach the server and come back
    // echoed.
    expected += "got[hi]\nVarimux\ngot[pong]\n";
    varimux.waitForOutput(expected);
    // The server leaves while the stop waits for it.
    varimux.send("quit-after:300\nSTOP\nSTART\n");
    expected += "ready\n";
    varimux.waitForOutput(expected);
    varimux.send("quit\n");
    varimux.finish();
    EXPECT_EQ(varimux.exitCode(), 0);
    // The copy rule names the target first, so copy.txt must hold what source.txt held.
    EXPECT_EQ(folder.read("copy.txt"), "kept\n");

    const std::string log = folder.read("run.log");
    // The client's lines as they arrived and as they went on, in the order they happened.
    EXPECT_EQ(markedLogEntries(log, ">}"),
              (Entries{"> hello", "} hi", "> secret", "> name", "> backup", "> emit:70696e670a",
                       "} emit:70696e670a", "> quit-after:300", "} quit-after:300", "> STOP",
                       "> START", "> quit", "} quit"}));
    EXPECT_EQ(markedLogEntries(log, "<{"),
              (Entries{"< ready", "{ ready", "< got[hi]", "{ got[hi]", "< ping", "< got[pong]",
                       "{ got[pong]", "< ready", "{ ready"}));
    // Each answer right after the line it answers, whatever the other side did meanwhile.
    const Entries all = markedLogEntries(log, "<>-{}=");
    // The answer must be the very next entry among all marks, so the search runs over the
    // unfiltered list.
    for (const auto& [asked, answer] : {std::pair{"> name", "= Varimux"}, {"< ping", "= pong"}}) {
        const auto at = std::find(all.begin(), all.end(), asked);
        // Checking at + 1 first keeps at[1] from reading past the end.
        ASSERT_TRUE(at != all.end() && at + 1 != all.end()) << asked;
        EXPECT_EQ(at[1], answer);
    }
    EXPECT_EQ(markedLogEntries(log, "="), (Entries{"= Varimux", "= pong"}));
    Entries events = logEntries(log, '-');
    // The server ends on its own before the stop's grace is over, after its stop began.
    std::erase(events, "Server closed");
    // The first three events are skipped; after them each action is followed by its result.
    EXPECT_EQ(
        Entries(events.begin() + 3, events.end()),
        (Entries{"Line dropped: the rules left nothing to send",
                 "Rule action: copy source.txt to copy.txt", "File copied",
                 "Rule action: stop the server", "Stopping server communication",
                 "Server ended: exit status 0", "Server stopped", "Rule action: start the server",
                 "Starting server: " + testServerCommand(), "Server started",
                 "Stopping server communication", "Server ended: exit status 0", "Closing log"}));
}

// START while a server runs and a copy from a missing file are each logged, then followed by a
// line that says why nothing happened.
TEST(LogSent, ActionsThatDoNothingSaySo) {
    ScratchFolder folder;
    folder.write("Varimux.ini",
                 "[Varimux]\nLogSent := on\n"
                 "[Client2Server]\nSTOP := <stop>\nSTART := <start>\n"
                 "backup := <copy> copy.txt missing.txt\n");
    VarimuxSession varimux("/l run.log " + testServerCommand(), folder.path());
    varimux.waitForOutput("ready\n");
    varimux.send("START\nbackup\nquit\n");
    varimux.finish();
    const Entries events = logEntries(folder.read("run.log"), '-');
    // Seven events are needed so that index 6 and begin() + 6 lie inside the list.
    ASSERT_GE(events.size(), 7u);
    EXPECT_EQ(Entries(events.begin() + 3, events.begin() + 6),
              (Entries{"Rule action: start the server", "No server to start: one runs",
                       "Rule action: copy missing.txt to copy.txt"}));
    // rfind from position 0 is a starts-with test, so the reason after the prefix is not checked.
    EXPECT_EQ(events[6].rfind("Error copying file: ", 0), 0u) << events[6];
}

// Without the setting the log keeps its own three marks.
TEST(LogSent, OffByDefault) {
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Client2Server]\nhello := hi\n");
    VarimuxSession varimux("/l run.log " + testServerCommand(), folder.path());
    varimux.send("hello\nquit\n");
    EXPECT_EQ(varimux.finish(), "ready\ngot[hi]\n");
    // hello still became hi, yet no entry bears {, } or =.
    EXPECT_EQ(markedLogEntries(folder.read("run.log"), "{}="), Entries{});
}

}  // namespace
}  // namespace e2e
