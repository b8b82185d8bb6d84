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

// A folder the server cannot start in is refused before anything starts, with the
// system's reason; the server once started in Varimux's own folder instead.
TEST(Options, AWorkingFolderThatIsNoFolderIsRefused) {
    struct Case {
        std::string arguments;
        std::string folder;
    } cases[] = {
        {"-w missing", "missing"},
        {"/w file.txt", "file.txt"},
        {"-t rules.ini", "missing"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        folder.write("file.txt", "not a folder\n");
        folder.write("rules.ini", "[Varimux]\nWorkingFolder := missing\n");
        VarimuxSession varimux(c.arguments + " -l run.log " + testServerCommand("lines started"),
                               folder.path());
        EXPECT_EQ(varimux.finish(), "") << c.arguments;
        EXPECT_EQ(varimux.exitCode(), 2) << c.arguments;
        const std::string errors = varimux.errors();
        const std::string opening = "varimux: the working folder " + c.folder + " cannot be used (";
        const std::string closing = "), so no server is started.\n";
        EXPECT_EQ(errors.substr(0, opening.size()), opening) << errors;
        EXPECT_GT(errors.size(), opening.size() + closing.size()) << errors;
        EXPECT_EQ(errors.substr(errors.size() - std::min(errors.size(), closing.size())), closing);
        EXPECT_FALSE(fs::exists(folder.path() / "run.log")) << c.arguments;
    }
}

}  // namespace
}  // namespace e2e
