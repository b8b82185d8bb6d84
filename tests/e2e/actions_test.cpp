#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "busy_loops.h"
#include "platform/files.h"
#include "platform/system_error.h"
#include "test_client.h"
#include "varimux_session.h"

namespace e2e {
namespace {

using Entries = std::vector<std::string>;
using varimux::testing::BusyLoops;

// The log's entry for a file that cannot be opened: the system's own reason, which
// differs between systems (a name with < > is no name at all on Windows), without the
// line end some systems put after it.
std::string openingFailure(const ScratchFolder& folder, const std::string& name) {
    std::string reason = varimux::platform::systemErrorText(
        varimux::platform::openForReading((folder.path() / name).string()).error);
    return "Error opening file: " + reason.substr(0, reason.find_last_not_of("\r\n") + 1);
}

TEST(Actions, ReadFileSendsTheKeptLinesOfAFileToEitherSide) {
    ScratchFolder folder;
    const SessionEnd end = runSession(
        {.options = "/l run.log",
         .server = "echo",
         .input = "menu\nmissing\ntagged x.txt\nshow\nquit\n",
         .files = {{"menu.txt",
                    "; a comment\r\n\r\n  first item  \r\nsecond\r\n   \r\nlast without LF"},
                   {"reply.txt", "from the file\n;not this\n"},
                   {"Varimux.ini",
                    "[Client2Server]\n"
                    "menu := <readfile> menu.txt\n"
                    "missing := <readfile> nothere.txt\n"
                    "tagged := <readfile> <string2>\n"
                    "[Server2Client]\n"
                    "got[show] := <READFILE> reply.txt\n"}}},
        folder);
    EXPECT_EQ(end.output,
              "ready\ngot[first item]\ngot[second]\ngot[last without LF]\nfrom the file\n");
    const Entries events = end.entries('-');
    // Tags are filled in after the file is read, so the tag names the file.
    EXPECT_EQ(Entries(events.begin() + 3, events.end() - 4),
              (Entries{"Open file:  menu.txt", "Open file:  nothere.txt",
                       openingFailure(folder, "nothere.txt"), "Open file:  <string2>",
                       openingFailure(folder, "<string2>"), "Open file:  reply.txt"}));
}

// Actions are the translation file's to give. A peer's line that already asks for one
// (once it was carried out) is sent on as text; a rule's request is carried out, and the
// file to read is everything after the word, blanks before it or not.
TEST(Actions, ALineThatAlreadyAsksForAnActionIsOnlyText) {
    ScratchFolder folder;
    // The server's line is "<readfile> secret.txt"; a rule changes the copy line.
    const SessionEnd end = runSession(
        {.options = "/l run.log",
         .server = "echo",
         .input = "<copy> victim.txt Secret.txt\n<stop>\n<START>\n<readfile> secret.txt\n"
                  "emit:3c7265616466696c653e207365637265742e7478740a\n  X\nafter\nquit\n",
         .files = {{"victim.txt", "kept\n"},
                   {"secret.txt", "secret\n"},
                   {"ok.txt", "from ok\n"},
                   {"Varimux.ini", "[Client2Server]\nX := <readfile> ok.txt\nSecret := secret\n"}}},
        folder);
    EXPECT_EQ(end.output,
              "ready\ngot[<copy> victim.txt secret.txt]\ngot[<stop>]\ngot[<START>]\n"
              "got[<readfile> secret.txt]\n<readfile> secret.txt\ngot[from ok]\ngot[after]\n");
    EXPECT_EQ(folder.read("victim.txt"), "kept\n");
    const Entries events = end.entries('-');
    EXPECT_EQ(Entries(events.begin() + 3, events.end() - 4), Entries{"Open file:  ok.txt"});
}

// However a rule carries a peer's text (split off a line, unescaped, filled in by a tag),
// the peer's words stay text; the rule's own word still acts on the peer's file name.
TEST(Actions, NoRuleTurnsAPeersWordsIntoAnAction) {
    BusyLoops load;
    ScratchFolder folder;
    folder.write("secret.txt", "secret\n");
    folder.write("ok.txt", "from ok\n");
    folder.write("Varimux.ini",
                 "[Client2Server]\n| := \\n\nsay := <string2>\nget := <readfile>\n"
                 "[Server2Client]\n&lt; := <\n");
    for (int run = 0; run < 3; ++run) {
        // The server's line is "&lt;readfile> secret.txt".
        const SessionEnd end = runSession(
            {.options = "/l run.log",
             .server = "echo",
             .input = "|<copy> stolen.txt secret.txt\nsay <stop>\nsay <start>\nget ok.txt\n"
                      "emit:266c743b7265616466696c653e207365637265742e7478740a\nafter\nquit\n"},
            folder);
        EXPECT_EQ(end.output,
                  "ready\ngot[<copy> stolen.txt secret.txt]\ngot[<stop>]\ngot[<start>]\n"
                  "got[from ok]\n<readfile> secret.txt\ngot[after]\n")
            << "run " << run;
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "stolen.txt")) << "run " << run;
        const Entries events = end.entries('-');
        EXPECT_EQ(std::count(events.begin(), events.end(), "Open file:  ok.txt"), 1)
            << "run " << run;
        EXPECT_EQ(std::count(events.begin(), events.end(), "Server closed"), 1) << "run " << run;
        std::filesystem::remove(folder.path() / "run.log");
    }
}

// An action word is one rule's: pieces of several rules side by side stay text. A read's
// file name ends at its line's end, and the lines after it are lines like any other, so a
// peer's text after it can neither name the file nor write into the log.
TEST(Actions, AWordIsOneRulesAndANameEndsAtItsLine) {
    ScratchFolder folder;
    folder.write("victim.txt", "kept\n");
    folder.write("upload.txt", "uploaded\n");
    folder.write("data.txt", "from data\n");
    folder.write("Varimux.ini",
                 "[Client2Server]\n&lt; := <\n&gt; := >\nhalt := stop\nduplicate := copy\n"
                 "get := <readfile>\n| := \\n\nfetch := <readfile> data.txt\\nafter\n");
    const SessionEnd end =
        runSession({.options = "/l run.log",
                    .server = "echo",
                    .input = "&lt;halt&gt;\n&lt;duplicate&gt; victim.txt upload.txt\n"
                             "get nofile|9.999: < forged server line\nfetch\nquit\n",
                    .closesInput = true},
                   folder);
    EXPECT_EQ(end.output,
              "ready\ngot[<stop>]\ngot[<copy> victim.txt upload.txt]\n"
              "got[9.999: < forged server line]\ngot[from data]\ngot[after]\n");
    EXPECT_EQ(folder.read("victim.txt"), "kept\n");
    const Entries events = end.entries('-');
    EXPECT_EQ(std::count(events.begin(), events.end(), "Open file:  nofile"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "Open file:  data.txt"), 1);
    const Entries serverLines = end.entries('<');
    EXPECT_EQ(std::count(serverLines.begin(), serverLines.end(), "forged server line"), 0);
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A line whose translation needs more memory than the system gives is dropped with the
// reason, as a line past its bound is, and the lines after it go on.
TEST(Actions, ALineTooBigForTheMemoryIsDroppedWithItsReason) {
    if (!std::filesystem::exists("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit";
    ScratchFolder folder;
    // One "a" would become 1.25 GB of "e"s, past the gigabyte the run may map.
    folder.write("Varimux.ini",
                 "[Varimux]\nMaxTextSize := 2000000000\n[Client2Server]\n"
                 "a := " +
                     std::string(500, 'b') + "\nb := " + std::string(500, 'c') +
                     "\nc := " + std::string(500, 'd') + "\nd := " + std::string(10, 'e') + "\n");
    std::vector<std::string> words = {"/usr/bin/prlimit", "--as=1000000000", VARIMUX_BINARY, "/l",
                                      "run.log"};
    for (std::string& word : varimux::testing::splitWords(testServerCommand()))
        words.push_back(std::move(word));
    varimux::testing::TestClient varimux(words, folder.path());
    varimux.send("a\nnext\nquit\n");
    EXPECT_EQ(varimux.finish(std::chrono::seconds(60)), 0) << varimux.errors();
    EXPECT_EQ(varimux.output(), "ready\ngot[next]\n");
    const Entries events = logEntries(folder.read("run.log"), '-');
    EXPECT_EQ(std::count(events.begin(), events.end(),
                         "Line dropped: the system has too little memory to translate it: " +
                             std::make_error_code(std::errc::not_enough_memory).message()),
              1)
        << folder.read("run.log");
}
#endif

// A bound on a text holds for what the string tags fill in, too.
TEST(Actions, TagsStopAtTheTextsBound) {
    std::string tags;
    for (int i = 0; i < 60; ++i)
        tags += "<string>";
    const SessionEnd end = runSession(
        {.options = "/l run.log",
         .server = "echo",
         .input = "x" + std::string(900, 'y') + "\nafter\nquit\n",
         .files = {{"Varimux.ini",
                    "[Varimux]\nMaxTextSize := 1000\n[Client2Server]\nx := " + tags + "\n"}}});
    EXPECT_EQ(end.output, "ready\ngot[after]\n");
    const Entries events = end.entries('-');
    EXPECT_EQ(std::count(events.begin(), events.end(),
                         "Line dropped: its translation would pass 1000 bytes"),
              1);
}

TEST(Actions, CopyTakesTheDestinationFirstAndReplacesIt) {
    ScratchFolder folder;
    const SessionEnd end = runSession(
        {.server = "echo",
         .input = "FILE source.txt target.txt\nFILE\nafter\nquit\n",
         .files = {{"source.txt", "copied\n"},
                   {"target.txt", "old contents\n"},
                   {"Varimux.ini", "[Client2Server]\nFILE := <copy> <string3> <string2>\n"}}},
        folder);
    EXPECT_EQ(end.output, "ready\ngot[after]\n");
    EXPECT_EQ(folder.read("target.txt"), "copied\n");
}

#ifndef _WIN32
// A new copy is made as any new file is, under the umask; an existing one keeps the mode
// its owner gave it.
TEST(Actions, CopyGivesANewFileTheSourcesModeLessTheUmaskAndKeepsAnOldOnesMode) {
    namespace fs = std::filesystem;
    ScratchFolder folder;
    folder.write("source.txt", "copied\n");
    folder.write("kept.txt", "old contents\n");
    fs::permissions(folder.path() / "source.txt", fs::perms::all);
    fs::permissions(folder.path() / "kept.txt", fs::perms::owner_read | fs::perms::owner_write);
    const mode_t umaskBefore = ::umask(022);
    const SessionEnd end = runSession(
        {.server = "echo",
         .input = "FILE source.txt new.txt\nFILE source.txt kept.txt\nafter\nquit\n",
         .files = {{"Varimux.ini", "[Client2Server]\nFILE := <copy> <string3> <string2>\n"}}},
        folder);
    ::umask(umaskBefore);
    EXPECT_EQ(end.output, "ready\ngot[after]\n");
    EXPECT_EQ(folder.read("new.txt"), "copied\n");
    EXPECT_EQ(folder.read("kept.txt"), "copied\n");
    EXPECT_EQ(fs::status(folder.path() / "new.txt").permissions(),
              fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
    EXPECT_EQ(fs::status(folder.path() / "kept.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}
#endif

// A copy that fails says why; one onto its own source would have emptied it.
TEST(Actions, CopyFailuresAreLoggedAndLoseNothing) {
    ScratchFolder folder;
    const SessionEnd end = runSession(
        {.options = "/l run.log",
         .server = "echo",
         .input = "FILE a.txt a.txt\nFILE a.txt ./a.txt\nFILE missing.txt\nafter\nquit\n",
         .files = {{"a.txt", "kept\n"},
                   {"Varimux.ini", "[Client2Server]\nFILE := <copy> <string3> <string2>\n"}}},
        folder);
    EXPECT_EQ(end.output, "ready\ngot[after]\n");
    EXPECT_EQ(folder.read("a.txt"), "kept\n");
    const Entries events = end.entries('-');
    ASSERT_GE(events.size(), 6u);
    const std::string sameFile = "Error copying file: Source and destination are the same file";
    EXPECT_EQ(events[3], sameFile);
    EXPECT_EQ(events[4], sameFile);
    EXPECT_EQ(events[5].substr(0, 20), "Error copying file: ");
    EXPECT_GT(events[5].size(), 20u);
}

// Past its bound a text is dropped and a file read stops, each with a word in the log.
TEST(Actions, TextsAndFilesStopAtTheirBound) {
    std::string rules =
        "[Varimux]\nMaxTextSize := 64\n[Client2Server]\nbig := <readfile> big.txt\n";
    for (char c = 'A'; c < 'K'; ++c)
        rules += std::string(1, c) + " := " + std::string(2, c + 1) + "\n";
    const SessionEnd end =
        runSession({.options = "/l run.log",
                    .server = "echo",
                    .input = "A\nE\nbig\nafter\nquit\n",
                    .files = {{"big.txt", "one\ntwo\n" + std::string(100, 'x') + "\nlast\n"},
                              {"Varimux.ini", rules}}});
    EXPECT_EQ(end.output,
              "ready\ngot[" + std::string(64, 'K') + "]\ngot[one]\ngot[two]\ngot[after]\n");
    const Entries events = end.entries('-');
    ASSERT_GE(events.size(), 6u);
    EXPECT_EQ(Entries(events.begin() + 3, events.begin() + 6),
              (Entries{"Line dropped: its translation would pass 64 bytes", "Open file:  big.txt",
                       "File reading stopped: the file is longer than 64 bytes"}));
}

const std::string noServerDrop =
    "Line dropped: a rule stopped the server, and no server has started since";

class Restart : public testing::Test {
  protected:
    void SetUp() override {
        // A copy of the server that the test can take away and put back.
        std::filesystem::copy_file(testServerProgram(), server);
        folder.write("Varimux.ini",
                     "[Varimux]\nCommandLine := " + asTranslationValue(server.string()) +
                         " --server echo\n"
                         "[Client2Server]\nSTOP := <stop>\nSTART := <start>\n");
    }

    ScratchFolder folder;
    // Named as the system looks for programs, with ".exe" on Windows.
    std::filesystem::path server =
        folder.path() /
        ("server" + std::filesystem::path(testServerProgram()).extension().string());
};

TEST_F(Restart, StopAndStartGiveANewServerWithoutEndingTheRun) {
    VarimuxSession varimux("/l run.log", folder.path());
    std::string expected = "ready\n";
    varimux.waitForOutput(expected);
    // A start without a stop does nothing; a second stop stops nothing more. The server
    // leaves well after the stop has begun: one that ended first would end the run.
    varimux.send("START\nfirst\nquit-after:500\nSTOP\nSTOP\nlost\nSTART\nSTART\n");
    expected += "got[first]\nready\n";
    varimux.waitForOutput(expected);
    varimux.send("again\n");
    expected += "got[again]\n";
    EXPECT_EQ(varimux.waitForOutput(expected), expected) << folder.read("run.log");
    varimux.send("quit\n");
    EXPECT_EQ(varimux.finish(), expected);
    EXPECT_EQ(varimux.exitCode(), 0);

    // The line with no server to take it is not lost without a word; the log tells each
    // server's start and end.
    Entries events = logEntries(folder.read("run.log"), '-');
    EXPECT_EQ(
        Entries(events.begin() + 3, events.end()),
        (Entries{"Stopping server communication", "Server closed", "Server ended: exit status 0",
                 noServerDrop, asLogged("Starting server: " + server.string() + " --server echo"),
                 "Server closed", "Stopping server communication", "Server ended: exit status 0",
                 "Closing log"}));
}

TEST_F(Restart, AFailedStartIsLoggedAndALaterStartTriesAgain) {
    VarimuxSession varimux("/l run.log", folder.path());
    varimux.waitForOutput("ready\n");
    std::filesystem::rename(server, folder.path() / "away");
    varimux.send("quit-after:500\nSTOP\nSTART\nsent while stopped\n");
    varimux.send("START\n");
    // Once both failures are in the log the program can come back; after only the first,
    // a slow run could take the second start for one that works.
    const auto failures = [&] {
        const std::string log = folder.read("run.log");
        std::size_t count = 0;
        for (std::size_t at = log.find("Error starting"); at != std::string::npos;
             at = log.find("Error starting", at + 1)) {
            ++count;
        }
        return count;
    };
    for (int tries = 0; tries < 3000 && failures() < 2; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::filesystem::rename(folder.path() / "away", server);
    varimux.send("START\nback\n");
    // Each failed start is told to the client as the first start's failure would be.
    const std::string told =
        "ready\nError starting server program.\nError starting server "
        "program.\nready\ngot[back]\n";
    EXPECT_EQ(varimux.waitForOutput(told), told);
    varimux.send("quit\n");
    varimux.finish();
    Entries events = logEntries(folder.read("run.log"), '-');
    // A failed start names the server and the system's reason, whose words differ
    // between systems.
    const std::string failed =
        asLogged("Error starting server program " + server.string() + " --server echo: ");
    for (std::string& event : events) {
        if (event.rfind(failed, 0) == 0) event.resize(failed.size());
    }
    const std::string starting = asLogged("Starting server: " + server.string() + " --server echo");
    EXPECT_EQ(
        Entries(events.begin() + 3, events.end() - 3),
        (Entries{"Stopping server communication", "Server closed", "Server ended: exit status 0",
                 starting, failed, noServerDrop, starting, failed, starting, "Server closed"}));
}

TEST_F(Restart, NoStopOrStartIsLostWhenTheyComeBackToBack) {
    BusyLoops load;
    constexpr int restarts = 20;
    std::string cycles;
    for (int i = 0; i < restarts; ++i)
        cycles += "quit\nSTOP\nSTART\n";
    for (int run = 0; run < 5; ++run) {
        VarimuxSession varimux("/l run.log", folder.path());
        std::string expected = "ready\n";
        varimux.waitForOutput(expected);
        // The server ends on each "quit" before its stop; every start still counts.
        varimux.send(cycles + "last\n");
        for (int i = 0; i < restarts; ++i)
            expected += "ready\n";
        expected += "got[last]\n";
        ASSERT_EQ(varimux.waitForOutput(expected), expected) << "run " << run;
        varimux.send("quit\n");
        ASSERT_EQ(varimux.finish(), expected) << "run " << run;
        Entries events = logEntries(folder.read("run.log"), '-');
        // One end of output for each stopped server and the last one.
        EXPECT_EQ(std::count(events.begin(), events.end(), "Server closed"), restarts + 1);
        std::filesystem::remove(folder.path() / "run.log");
    }
}

// One rule's text restarts the server, each action line in its place: the line before the
// stop reaches the old server, the line after the start the new one, and the words are
// never sent as text.
TEST_F(Restart, OneRuleRestartsTheServerBetweenItsLines) {
    BusyLoops load;
    folder.write("Varimux.ini",
                 "[Varimux]\nCommandLine := " + asTranslationValue(server.string()) +
                     " --server echo\n[Client2Server]\n"
                     "RESTART := before\\nquit-after:300\\n<stop>\\n<start>\\nafter\n");
    for (int run = 0; run < 3; ++run) {
        VarimuxSession varimux("/l run.log", folder.path());
        // The old server leaves on the rule's own line, well after the stop has begun.
        varimux.send("RESTART\n");
        const std::string expected = "ready\ngot[before]\nready\ngot[after]\n";
        EXPECT_EQ(varimux.waitForOutput(expected), expected) << folder.read("run.log");
        varimux.send("quit\n");
        EXPECT_EQ(varimux.finish(), expected) << "run " << run;
        EXPECT_EQ(varimux.exitCode(), 0) << "run " << run;
        std::filesystem::remove(folder.path() / "run.log");
    }
}

// A restart while the client reads nothing: everything the stopped server wrote before it
// ended reaches the client, in order, before anything of the new server's, and the run goes
// on (the lines still in its pipe were once lost when the new server's reader took the place
// of the old one's). The grace outlasts any server however slow, so the server ends by
// itself, as the test means, and is never let go half-way through its burst.
TEST_F(Restart, TheStoppedServersLinesReachASlowClientBeforeTheNewServers) {
    BusyLoops load;
    std::string rules = folder.read("Varimux.ini");
    rules.insert(rules.find('\n') + 1, "StopGrace := 600000\n");
    folder.write("Varimux.ini", rules);
    VarimuxSession varimux("/l run.log", folder.path());
    varimux.waitForOutput("ready\n");
    varimux.pauseReading();
    varimux.send("burst:40000\nquit\nSTOP\nSTART\nhello\n");
    // The stop waits for the output, at the client's pace.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    varimux.resumeReading();
    varimux.send("quit\n");
    const std::string output = varimux.finish();
    EXPECT_EQ(varimux.exitCode(), 0) << varimux.errors();
    std::string burst;
    for (int i = 0; i < 40000; ++i)
        burst += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(output, "ready\n" + burst + "ready\ngot[hello]\n");
    EXPECT_NE(folder.read("run.log").find("Closing log"), std::string::npos);
}

// The stopped server takes no notice of its input's end, so it lingers past the stop's
// grace: it is let go, and the new server is read at once; what it writes later is not
// relayed.
TEST_F(Restart, TheNewServerIsReadAtOnceWhileTheOldOneLingers) {
    folder.write("Varimux.ini", "[Varimux]\nStopGrace := 300\nCommandLine := " +
                                    asTranslationValue(server.string()) +
                                    " --server deaf\n"
                                    "[Client2Server]\nSTOP := <stop>\nSTART := <start>\n");
    VarimuxSession varimux("", folder.path());
    std::string expected = "ready\n";
    varimux.waitForOutput(expected);
    varimux.send("STOP\nSTART\nagain\n");
    expected += "ready\ngot[again]\n";
    EXPECT_EQ(varimux.waitForOutput(expected), expected);
    varimux.send("quit\n");
    EXPECT_EQ(varimux.finish(), expected);
}

}  // namespace
}  // namespace e2e
