#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "launched_process.h"
#include "platform/files.h"
#include "platform/io.h"
#include "platform/priority.h"
#include "platform/process.h"
#include "test_client.h"
#include "varimux_session.h"

namespace e2e {
namespace {

using namespace varimux;

using Entries = std::vector<std::string>;

TEST(Relay, PassesBytesBothWaysAndLogsThemAsTheyArrived) {
    ScratchFolder folder;
    VarimuxSession varimux("/l run.log " + testServerCommand(), folder.path());
    // CR LF, a lone CR, an empty line, a NUL inside a line and high bytes.
    const char lines[] = "abc\r\na\rb\n\nx\0y\n\x80\xff\n";
    varimux.send(std::string(lines, sizeof lines - 1));
    varimux.send("emit:610d0a6200630afe0a\n");  // a CR LF b NUL c LF 0xFE LF
    const std::string expected =
        "ready\ngot[abc]\ngot[ab]\ngot[]\ngot[x]\ngot[\\x80\\xff]\na\nb\n\xfe\n";
    EXPECT_EQ(varimux.waitForOutput(expected), expected);
    varimux.send("quit\n");
    EXPECT_EQ(varimux.finish(), expected);
    EXPECT_EQ(varimux.exitCode(), 0);

    std::string log = folder.read("run.log");
    EXPECT_EQ(logEntries(log, '>'),
              (Entries{"abc", "ab", "", "x", "\x80\xff", "emit:610d0a6200630afe0a", "quit"}));
    // The server's own "\x" text reads as a form in the log, so its backslashes are doubled.
    EXPECT_EQ(logEntries(log, '<'), (Entries{"ready", "got[abc]", "got[ab]", "got[]", "got[x]",
                                             "got[\\\\x80\\\\xff]", "a", "b", "\xfe"}));
    EXPECT_EQ(
        logEntries(log, '-'),
        (Entries{"Starting server: " + testServerCommand(), "Priority class set to normal",
                 "Thread priority set to normal",
                 "Line cut at a NUL: 2 bytes dropped, the NUL included",
                 "Line cut at a NUL: 2 bytes dropped, the NUL included", "Server closed",
                 "Stopping server communication", "Server ended: exit status 0", "Closing log"}));
}

TEST(Relay, TranslatesAnswersAndEndsLinesAsConfigured) {
    ScratchFolder folder;
    folder.write("Varimux.ini",
                 "[Varimux]\n"
                 "EndLineServer := \\r\\n\n"
                 "EndLineClient := \\r\\n\n"
                 "[Client2Server]\n"
                 "hello := HELLO\n"
                 "two := first\\n\\nsecond\n"
                 "secret :=\n"
                 "go := <string2> <string1>\n"
                 "[Server2Client]\n"
                 "got[HELLO\\x0d] := hello back\n"
                 "[Client2Client]\n"
                 "ping := pong\n"
                 "[Server2Server]\n"
                 "got[ask\\x0d] := answered\n");
    VarimuxSession varimux("/l run.log " + testServerCommand(), folder.path());
    // One exchange at a time: an answer from Varimux and a reply of the server's have no
    // order between them.
    std::string expected = "ready\r\n";
    for (auto [line, reply] : {std::pair{"hello\nsecret\n", "hello back\r\n"},
                               {"two\n", "got[first\\x0d]\r\ngot[second\\x0d]\r\n"},
                               {"ping\n", "pong\r\n"},
                               {"go north now\n", "got[north go\\x0d]\r\n"},
                               {"ask\n", "got[answered\\x0d]\r\n"}}) {
        varimux.waitForOutput(expected);
        varimux.send(line);
        expected += reply;
    }
    EXPECT_EQ(varimux.waitForOutput(expected), expected);
    varimux.send("quit\n");
    EXPECT_EQ(varimux.finish(), expected);

    std::string log = folder.read("run.log");
    EXPECT_EQ(logEntries(log, '>'),
              (Entries{"hello", "secret", "two", "ping", "go north now", "ask", "quit"}));
    // The answer the server received is not a line it sent: only its reply is logged.
    // The server's own "\x" text reads as a form in the log, so its backslashes are doubled.
    EXPECT_EQ(logEntries(log, '<'),
              (Entries{"ready", "got[HELLO\\\\x0d]", "got[first\\\\x0d]", "got[second\\\\x0d]",
                       "got[north go\\\\x0d]", "got[ask\\\\x0d]", "got[answered\\\\x0d]"}));
}

TEST(Relay, ServerErrorOutputArrivesAndTheServerRunsInItsProgramsFolder) {
    const SessionEnd end = runSession({.server = "echo", .input = "err:oops\ncwd\nquit\n"});
    std::string folderOfProgram = std::filesystem::path(testServerProgram()).parent_path().string();
    EXPECT_EQ(end.output, "ready\noops\ncwd=" + folderOfProgram + "\n");
}

// By default the server's diagnostics are lines of its output, logged as its lines; given
// Varimux's own standard error, they reach the person and never the client.
TEST(Relay, ServerErrorOutputGoesToThePipeOrToVarimuxsOwn) {
    struct Case {
        std::string options;
        std::string file;
        std::string output;
        std::string errors;
        Entries serverLines;
    };
    const std::string mixed = "ready\noops\ngot[after]\n";
    const std::string apart = "ready\ngot[after]\n";
    for (const Case& c :
         {Case{"", "", mixed, "", {"ready", "oops", "got[after]"}},
          Case{"--server-stderr pipe ", "", mixed, "", {"ready", "oops", "got[after]"}},
          Case{"--server-stderr=own ", "", apart, "oops\n", {"ready", "got[after]"}},
          Case{"-t own.ini ",
               "[Varimux]\nServerStderr := own\n",
               apart,
               "oops\n",
               {"ready", "got[after]"}}}) {
        SCOPED_TRACE(c.options);
        Session session{.options = c.options + "/l run.log",
                        .server = "echo",
                        // The answer to a later line shows the error was written before it.
                        .input = "err:oops\nafter\nquit\n"};
        if (!c.file.empty()) session.files = {{"own.ini", c.file}};
        const SessionEnd end = runSession(session);
        EXPECT_EQ(end.output, c.output);
        EXPECT_EQ(end.errors, c.errors);
        EXPECT_EQ(end.entries('<'), c.serverLines);
    }
}

// A side that leaves without ending its last line has still said it: the line is relayed
// and logged like any other.
TEST(Relay, ALastLineWithoutLineEndIsStillALine) {
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Client2Client]\nping := pong\n");
    {
        VarimuxSession varimux("/l server.log " + testServerCommand(), folder.path());
        varimux.send("emit:6e6f20656e64\nquit\n");  // "no end"
        EXPECT_EQ(varimux.finish(), "ready\nno end\n");
    }
    EXPECT_EQ(logEntries(folder.read("server.log"), '<'), (Entries{"ready", "no end"}));
    {
        VarimuxSession varimux("/l client.log " + testServerCommand(), folder.path());
        varimux.waitForOutput("ready\n");
        varimux.send("ping");
        varimux.closeInput();
        EXPECT_EQ(varimux.finish(), "ready\npong\n");
    }
    EXPECT_EQ(logEntries(folder.read("client.log"), '>'), Entries{"ping"});
}

// A line longer than the bound the rules work on is never cut, with a log as without: it
// goes on whole and untranslated, and the log keeps its first piece and says so once per
// line. (It was once cut into lines of the bound, and each piece logged, when a log was
// open; the server then saw lines the client never sent.)
TEST(Relay, ALineLongerThanTheBoundGoesOnWholeWithALog) {
    constexpr std::size_t limit = std::size_t(1) << 20;
    const SessionEnd end = runSession({.options = "/l run.log",
                                       .server = "echo",
                                       .input = std::string(2 * limit + 10, 'z') + "\nquit\n"});
    EXPECT_TRUE(end.output == "ready\ngot[" + std::string(2 * limit + 10, 'z') + "]\n");

    EXPECT_EQ(end.entries('>'), (Entries{std::string(limit, 'z'), "quit"}));
    EXPECT_EQ(end.entries('<'), (Entries{"ready", "got[" + std::string(limit - 4, 'z')}));
    Entries events = end.entries('-');
    EXPECT_EQ(std::count(events.begin(), events.end(),
                         "Line longer than " + std::to_string(limit) +
                             " bytes: passed on whole and untranslated; the log shows its first " +
                             std::to_string(limit) + " bytes"),
              2);
}

// A client that stops reading has left: the run ends in order, as when it closes its
// input, instead of relaying into nothing for as long as the server talks.
TEST(Relay, AClientThatStopsReadingEndsTheRun) {
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Varimux]\nTerminateHard := on\n");
    std::vector<std::string> words = varimux::testing::splitWords(testServerCommand());
    words.insert(words.begin(), {VARIMUX_BINARY, "/l", "run.log"});
    varimux::testing::LaunchedProcess varimux(words, folder.path());
    varimux.write("flood:2000000000\n");
    char buffer[4096];
    ASSERT_GT(varimux.readOutput(buffer, sizeof buffer), 0u);
    varimux.closeOutput();
    std::optional<int> ended = varimux.wait(std::chrono::seconds(60));
    if (!ended) varimux.kill();
    ASSERT_TRUE(ended);
    Entries events = logEntries(folder.read("run.log"), '-');
    // The flooding server ends on its broken pipe or by the hard stop, whichever is first.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[events.size() - 2].rfind("Server ended: ", 0), 0u);
    events.erase(events.end() - 2);
    EXPECT_EQ(Entries(events.end() - 3, events.end()),
              (Entries{"Client closed", "Stopping server (hard)", "Closing log"}));
}

TEST(Relay, ManyLinesEachWayAtOnceArriveCompleteAndInOrder) {
    ScratchFolder folder;
    VarimuxSession varimux(testServerCommand(), folder.path());
    constexpr int count = 200000;
    std::string expected = "ready\n";
    for (int i = 0; i < count; ++i)
        expected += "line " + std::to_string(i) + "\n";
    std::thread client([&] {
        std::string lines = "burst:" + std::to_string(count) + "\n";
        for (int i = 0; i < count; ++i)
            lines += "c" + std::to_string(i) + "\n";
        varimux.send(lines);
    });
    for (int i = 0; i < count; ++i)
        expected += "got[c" + std::to_string(i) + "]\n";
    std::string received = varimux.waitForOutput(expected);
    client.join();
    varimux.send("quit\n");
    EXPECT_TRUE(varimux.finish() == expected) << "the lines differ";
}

}  // namespace
}  // namespace e2e
