#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "varimux_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::string>;

// The system's program search tries an unquoted command line word by word, so the
// program is found even with blanks in its path, and the server runs in its folder.
TEST(ProgramStart, AnUnquotedProgramPathWithBlanksRunsInItsFolder) {
    ScratchFolder folder;
    fs::path programFolder = folder.path() / "dir with blanks";
    fs::create_directory(programFolder);
    fs::path program = programFolder / fs::path(testServerProgram()).filename();
    fs::copy_file(testServerProgram(), program);
    VarimuxSession varimux(program.string() + " --server echo", folder.path());
    varimux.send("cwd\nquit\n");
    EXPECT_EQ(varimux.finish(), "ready\ncwd=" + programFolder.string() + "\n");
}

TEST(ProgramStart, ThePriorityWordFixesTheServersClass) {
    struct Case {
        const char* word;
        std::uint32_t priorityClass;
        const char* name;
    } cases[] = {{"low", 64, "idle"}, {"normal", 32, "normal"}, {"HIGH", 128, "high"}};
    for (const Case& test : cases) {
        ScratchFolder folder;
        VarimuxSession varimux(
            std::string("/l run.log /p ") + test.word + " " + testServerCommand(), folder.path());
        varimux.send("priority\nquit\n");
        EXPECT_EQ(varimux.finish(), "ready\nclass=" + std::to_string(test.priorityClass) + "\n")
            << test.word;
        Entries events = logEntries(folder.read("run.log"), '-');
        ASSERT_GE(events.size(), 3u) << test.word;
        EXPECT_EQ(Entries(events.begin() + 1, events.begin() + 3),
                  (Entries{std::string("Priority class set to ") + test.name,
                           "Thread priority set to normal"}))
            << test.word;
    }
}

}  // namespace
}  // namespace e2e
