/*
 * End-to-end checks of Varimux's command-line options, each run through runSession with a scripted
 * server and, where files matter, a scratch folder. One test checks that words after "-c --" reach
 * the server untouched. The others check the working folder, given by -w, /w or a WorkingFolder
 * key in a translation file: a usable one becomes the server's folder, and an unusable one ends
 * the run with status 2, a message on standard error and no log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "varimux_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

TEST(Options, DoubleDashHandsTheRestToTheServer) {
    // The "lines" server writes each of its argument words on a line of its own, so the output
    // shows that both option-like words reached it.
    const SessionEnd end = runSession({.options = "-c --", .server = "lines -t --help"});
    EXPECT_EQ(end.output, "-t\n--help\n");
    EXPECT_EQ(end.status, 0);
}

// Servers whose arguments name files relative to where the user stands.
TEST(Options, TheWorkingFolderIsWhereTheServerRuns) {
    struct Case {
        const char* name;
        std::string options;
        std::string file;
    } cases[] = {
        {"option", "-w work", ""},
        {"slash option", "/w work", ""},
        {"file key", "/t rules.ini", "[Varimux]\nWorkingFolder := work\n"},
    };
    for (const Case& test : cases) {
        ScratchFolder folder;
        fs::create_directory(folder.path() / "work");
        Session session{.options = test.options, .server = "echo", .input = "cwd\nquit\n"};
        // Only the file-key case writes rules.ini; the option cases leave file empty.
        if (!test.file.empty()) session.files = {{"rules.ini", test.file}};
        // fs::canonical resolves any symlink in the scratch path, so the expected folder matches
        // the resolved folder the server reports.
        EXPECT_EQ(runSession(session, folder).output,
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
        // Both files exist in every case: file.txt is a plain file, so /w names no folder, and
        // rules.ini names the missing folder for -t.
        const SessionEnd end =
            runSession({.options = c.arguments + " -l run.log",
                        .server = "lines started",
                        .files = {{"file.txt", "not a folder\n"},
                                  {"rules.ini", "[Varimux]\nWorkingFolder := missing\n"}}});
        EXPECT_EQ(end.output, "") << c.arguments;
        EXPECT_EQ(end.status, 2) << c.arguments;
        const std::string& errors = end.errors;
        const std::string opening = "varimux: the working folder " + c.folder + " cannot be used (";
        const std::string closing = "), so no server is started.\n";
        EXPECT_EQ(errors.substr(0, opening.size()), opening) << errors;
        // Being longer than opening plus closing proves the system's reason between the brackets
        // is not empty.
        EXPECT_GT(errors.size(), opening.size() + closing.size()) << errors;
        // std::min keeps substr in range when errors is shorter than closing.
        EXPECT_EQ(errors.substr(errors.size() - std::min(errors.size(), closing.size())), closing);
        // Although -l run.log is given, the refusal must come before any log is written.
        EXPECT_FALSE(end.log.has_value()) << c.arguments;
    }
}

}  // namespace
}  // namespace e2e
