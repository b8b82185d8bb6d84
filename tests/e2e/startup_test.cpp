#include <gtest/gtest.h>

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
    for (const char* arguments : {"", "/t", "/l some.log /d 1", "/p"}) {
        ScratchFolder folder;
        VarimuxSession varimux(arguments, folder.path());
        std::string output = varimux.finish();
        EXPECT_EQ(output.substr(0, 12), "Varimux. 1.7") << arguments;
        EXPECT_EQ(output.substr(output.find('\n') + 1), usage) << arguments;
        EXPECT_EQ(varimux.exitCode(), 0);
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "some.log"));
    }
}

TEST(Startup, TheTranslationFileCanNameTheServerAndOverridesTheOptions) {
    ScratchFolder folder;
    folder.write("rules.ini", "[varimux]\nCommandLine := " +
                                  asTranslationValue(testServerCommand("lines from-file")) +
                                  "\nLog := file.log\n");
    VarimuxSession varimux("/t rules.ini /l option.log", folder.path());
    EXPECT_EQ(varimux.finish(), "from-file\n");
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "file.log"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "option.log"));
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
        ScratchFolder folder;
        VarimuxSession varimux("/l run.log " + test.arguments, folder.path());
        EXPECT_EQ(varimux.finish(), "Error starting server program.\n");
        EXPECT_EQ(varimux.exitCode(), 1);
        EXPECT_EQ(withoutReasons(logEntries(folder.read("run.log"), '-')), test.events)
            << test.arguments;
    }
}

TEST(Startup, TheLogIsAppendedToAndHeldByOneRunAtATime) {
    ScratchFolder folder;
    folder.write("run.log", "earlier\r\n");
    VarimuxSession first("/l run.log " + testServerCommand(), folder.path());
    first.waitForOutput("ready\n");
    VarimuxSession second("/l run.log " + testServerCommand("lines second"), folder.path());
    EXPECT_EQ(second.finish(), "second\n");
    first.send("quit\n");
    first.finish();
    std::string log = folder.read("run.log");
    EXPECT_EQ(log.substr(0, 9), "earlier\r\n");
    // The second run could not have the log: only the first run's lines are in it.
    EXPECT_EQ(logEntries(log, '<'), Entries{"ready"});
}

}  // namespace
}  // namespace e2e
