#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "varimux_session.h"

namespace e2e {
namespace {

using Entries = std::vector<std::string>;

const std::string usage =
    "Syntax: Varimux [/t filename /p priority /c /d n /l logfile] <command line>\n"
    "Where:\n"
    "  /t textfile with the translation. Default=Varimux.ini\n"
    "  /p Priority flag, low, normal or high. Default is the same as this process.\n"
    "  /c Stop ctrl C and ctrl break. Default is passing through.\n"
    "  /d Debug where n could be 1=client side, 2=server side, 3=both.\n"
    "  /l Logfile.\n";

TEST(Startup, WithoutACommandLineOnlyTheUsageIsPrinted) {
    // "/t" and "/p" without a value were here too; they are usage errors now, with the
    // usage on standard error and exit status 2 (see options_streams_test.cpp).
    for (const char* arguments : {"", "/l some.log /d 1", "--"}) {
        ScratchFolder folder;
        const SessionEnd end = runSession({.options = arguments}, folder);
        EXPECT_EQ(end.output.substr(0, 12), "Varimux. 1.7") << arguments;
        EXPECT_EQ(end.output.substr(end.output.find('\n') + 1), usage) << arguments;
        EXPECT_EQ(end.status, 0);
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "some.log"));
    }
}

TEST(Startup, TheTranslationFileCanNameTheServerAndOverridesTheOptions) {
    ScratchFolder folder;
    folder.write("rules.ini", "[varimux]\nCommandLine := " +
                                  asTranslationValue(testServerCommand("lines from-file")) +
                                  "\nLog := file.log\n");
    EXPECT_EQ(runSession({.options = "/t rules.ini /l option.log"}, folder).output, "from-file\n");
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "file.log"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "option.log"));
}

void expectTold(const std::string& told, const std::string& opening, const std::string& closing) {
    EXPECT_EQ(told.substr(0, opening.size()), opening) << told;
    EXPECT_GT(told.size(), opening.size() + closing.size()) << told;
    EXPECT_EQ(told.substr(told.size() - std::min(told.size(), closing.size())), closing) << told;
}

// Only the default file may be missing without a word; the run goes on without rules.
TEST(Startup, ATranslationFileThatCannotBeReadIsToldAndTheRunGoesOn) {
    struct Case {
        std::string arguments;
        std::string told;  // the file as named, or nothing
    };
    for (const Case& c : {Case{"", ""}, Case{"/t nothere.ini", "nothere.ini"},
                          Case{"/t folder", "folder"}, Case{"", "Varimux.ini"}}) {
        ScratchFolder folder;
        std::filesystem::create_directory(folder.path() / "folder");
        if (c.told == "Varimux.ini") std::filesystem::create_directory(folder.path() / c.told);
        const SessionEnd end = runSession({.options = c.arguments, .server = "lines done"}, folder);
        EXPECT_EQ(end.output, "done\n");
        EXPECT_EQ(end.status, 0);
        if (c.told.empty()) {
            EXPECT_EQ(end.errors, "");
        } else {
            expectTold(end.errors, "varimux: " + c.told + ": cannot be read (",
                       "), so no rules are loaded.\n");
        }
    }
}

TEST(Startup, CheckTellsTheWarningsAndWhatTheFileSetsUp) {
    // Each section with keys names the engine that finds them, which for a few keys is
    // Hyperscan where the build has it.
#ifdef VARIMUX_SCANS_WITH_HYPERSCAN
    const std::string engine = "; keys found by Hyperscan";
#else
    const std::string engine = "; keys found by the automaton";
#endif
    const auto summary = [&engine](const std::string& client2Client) {
        return "[Client2Server]: 2 rules, 1 with string tags" + engine +
               "\n"
               "[Server2Client]: 0 rules, 0 with string tags\n"
               "[Client2Client]: " +
               client2Client + engine +
               "\n"
               "[Server2Server]: 0 rules\n"
               "Settings in force:\n"
               "  Priority := high\n"
               "  FollowPeriod := 2000 ms\n"
               "  Debug := 0\n"
               "  Log := (none)\n"
               "  LogSent := off\n"
               "  Ctrl := off\n"
               "  TerminateHard := off\n"
               "  StopGrace := 5000 ms\n"
               "  PromptPause := 50 ms\n"
               "  EndLineServer := \\r\\n\n"
               "  EndLineClient := \\n\n"
               "  WorkingFolder := (none: the folder of the server's program)\n"
               "  ServerStderr := pipe\n"
               "  MaxTextSize := 4096\n"
               "  CommandLine := " +
               asTranslationValue(testServerCommand()) + "\n";
    };
    const std::string rules =
        "[Varimux]\nCommandLine := " + asTranslationValue(testServerCommand()) +
        "\nPriority := high\nCtrl := off\n"
        "EndLineServer := \\r\\n\nMaxTextSize := 4096\n"
        "[Client2Server]\nsay := said <string>\nhello := bonjour\n[Client2Client]\nping := pong\n";
    struct Case {
        std::string file;
        std::string arguments;
        std::string told;
        std::string output;
        int exitCode;
    };
    for (const Case& c :
         {Case{rules, "--check", "", "Translation file: Varimux.ini\n" + summary("1 rule"), 0},
          Case{rules + "[Client2Sever]\nhello:=salut\n", "--check other.ini",
               "varimux: other.ini, line 12: '[Client2Sever]' is no section header (those are "
               "[Client2Server], [Server2Client], [Client2Client], [Server2Server] and "
               "[Varimux]), so the lines after it join the section above.\n"
               "varimux: other.ini, line 13: no blank stands before ':=', so its last "
               "character is lost and the key reads 'hell'.\n",
               "Translation file: other.ini\n" +
                   summary("2 rules"),  // the unknown header's pair joins the section above
               1}}) {
        const SessionEnd end = runSession(
            {.options = c.arguments,
             .files = {{c.arguments == "--check" ? "Varimux.ini" : "other.ini", c.file}}});
        EXPECT_EQ(end.output, c.output);
        EXPECT_EQ(end.errors, c.told);
        EXPECT_EQ(end.status, c.exitCode);
    }
}

// The check shows what a run would do, and flags what a run would find missing only once
// it had started: the program, a file a rule reads or copies, the working folder.
TEST(Startup, CheckFlagsWhatARunWouldMiss) {
    const SessionEnd end = runSession(
        {.options = "--check -w nowhere rules.ini",
         .files = {{"here.txt", "x\n"},
                   {"rules.ini",
                    "[Varimux]\nCommandLine := nothere-program -x\nPriority := urgent\n"
                    "[Client2Server]\nmenu := <readfile> menu.txt\nfound := <readfile> here.txt\n"
                    "save := <copy> saved.txt game.txt\ntag := <readfile> <string1>\n"}}});
    const std::string& out = end.output;
    EXPECT_NE(out.find("\n  Priority := (none: 'urgent' is no priority word, so the server "
                       "follows Varimux)\n"),
              std::string::npos)
        << out;
    const std::string& errors = end.errors;
    const std::string unknownWord =
        "varimux: rules.ini, line 3: the priority 'urgent' is no priority word (low, normal, "
        "high), so the server follows Varimux's own priority.\n"
        "varimux: the program of the command line nothere-program -x cannot be found.\n"
        "varimux: the working folder nowhere cannot be used (";
    EXPECT_EQ(errors.substr(0, unknownWord.size()), unknownWord) << errors;
    const std::string rules =
        "varimux: the rule 'menu' reads with <readfile> menu.txt, which does not exist.\n"
        "varimux: the rule 'save' copies with <copy> game.txt, which does not exist.\n";
    EXPECT_EQ(errors.substr(errors.size() - std::min(errors.size(), rules.size())), rules)
        << errors;
    EXPECT_EQ(end.status, 1);
}

// The failure's log entry names the server and ends with the system's reason, whose
// words differ between systems; that reason is cut off here. A command line of 260
// characters or more was once refused unseen; now the system's limit applies.
Entries withoutReasons(Entries events) {
    for (std::string& event : events) {
        if (event.rfind("Error starting server program ", 0) == 0) event.erase(event.rfind(": "));
    }
    return events;
}

TEST(Startup, AServerThatCannotStartIsAFailure) {
    const std::string tooLong = "/nonexistent/" + std::string(247, 'x');  // 260 characters
    struct Case {
        std::string arguments;
        Entries events;
    } cases[] = {
        {"/nonexistent/program",
         {"Starting server: /nonexistent/program",
          "Error starting server program /nonexistent/program"}},
        {tooLong, {"Starting server: " + tooLong, "Error starting server program " + tooLong}},
        // One argument of blanks passes the usage check and trims to nothing.
        {"\"   \"", {"Starting server: ", "Error starting server program "}},
    };
    for (const Case& test : cases) {
        const SessionEnd end = runSession({.options = "/l run.log " + test.arguments});
        EXPECT_EQ(end.output, "Error starting server program.\n");
        EXPECT_EQ(end.status, 1);
        EXPECT_EQ(withoutReasons(end.entries('-')), test.events) << test.arguments;
    }
}

TEST(Startup, TheLogIsAppendedToAndHeldByOneRunAtATime) {
    ScratchFolder folder;
    folder.write("run.log", "earlier\r\n");
    VarimuxSession first("/l run.log " + testServerCommand(), folder.path());
    first.waitForOutput("ready\n");
    VarimuxSession second("/l run.log " + testServerCommand("lines second"), folder.path());
    // The second run says on standard error why it keeps no log, in the system's words.
    EXPECT_EQ(second.finish(), "second\n");
    expectTold(second.errors(), "varimux: the log run.log cannot be opened (",
               "), so this run keeps no log.\n");
    first.send("quit\n");
    first.finish();
    std::string log = folder.read("run.log");
    EXPECT_EQ(log.substr(0, 9), "earlier\r\n");
    // The second run could not have the log: only the first run's lines are in it (after the
    // earlier text, which is no entry and which logEntries would refuse).
    EXPECT_EQ(logEntries(log.substr(9), '<'), Entries{"ready"});
}

}  // namespace
}  // namespace e2e
