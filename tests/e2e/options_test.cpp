#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "varimux_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

TEST(Options, DoubleDashHandsTheRestToTheServer) {
    ScratchFolder folder;
    VarimuxSession varimux("-c -- " + testServerCommand("lines -t --help"), folder.path());
    EXPECT_EQ(varimux.finish(), "-t\n--help\n");
    EXPECT_EQ(varimux.exitCode(), 0);
}

// Servers whose arguments name files relative to where the user stands.
TEST(Options, TheWorkingFolderIsWhereTheServerRuns) {
    struct Case {
        const char* name;
        std::string arguments;
        std::string file;
    } cases[] = {
        {"option", "-w work " + testServerCommand(), ""},
        {"slash option", "/w work " + testServerCommand(), ""},
        {"file key", "/t rules.ini " + testServerCommand(), "[Varimux]\nWorkingFolder := work\n"},
    };
    for (const Case& test : cases) {
        ScratchFolder folder;
        fs::create_directory(folder.path() / "work");
        if (!test.file.empty()) folder.write("rules.ini", test.file);
        VarimuxSession varimux(test.arguments, folder.path());
        varimux.send("cwd\nquit\n");
        EXPECT_EQ(varimux.finish(),
                  "ready\ncwd=" + fs::canonical(folder.path() / "work").string() + "\n")
            << test.name;
    }
}

}  // namespace
}  // namespace e2e
