#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "process/server_process.h"
#include "temp_dir.h"

namespace varimux {
namespace {

namespace fs = std::filesystem;

// The program sits in a directory whose name holds blanks, below a root without any,
// so that cutting a command line back never reaches a path that happens to exist.
class ProgramDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        directory = root.path() / "dir with blanks";
        fs::create_directory(directory);
        testing::writeFile((directory / "my prog").string(), "#!/bin/sh\n");
        fs::permissions(directory / "my prog", fs::perms::owner_all);
        prefix = directory.string() + "/";
    }

    testing::TempDir root;
    fs::path directory;
    std::string prefix;
};

TEST_F(ProgramDirectory, FindsTheProgramWhoseNameHoldsBlanks) {
    struct Case {
        std::string rest;  // after "<directory>/"
        bool found;
    };
    const Case cases[] = {
        {"my prog -x", true},
        {"my prog", true},
        {"my prog -x  -y", true},
        {"my prog\t-x", true},
        // Every byte from 128 up cuts a command line like a blank does.
        {"my prog\xA0-x", true},
        {"my prog-x", false},
        {"absent -x", false},
        {"my", false},
        {"my prog " + std::string(300, 'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        EXPECT_EQ(resolveProgramDirectory(prefix + c.rest), c.found ? prefix : std::string());
    }
}

TEST_F(ProgramDirectory, NothingNamedGivesNothing) {
    EXPECT_EQ(resolveProgramDirectory(""), "");
}

// FAULT (src/process/server_process.cpp, resolveProgramDirectory, the fileExists test of
// each candidate): with no program suffix on POSIX, a directory counts as the program
// file, so cutting a command line back stops at the first directory prefix. The server
// then starts in that directory's parent instead of Varimux's own directory; a blank
// command line gives the current directory.
TEST_F(ProgramDirectory, DISABLED_ADirectoryIsNoProgram) {
    EXPECT_EQ(resolveProgramDirectory(directory.string() + " -x"), "");
    EXPECT_EQ(resolveProgramDirectory(prefix + " -x"), "");
    EXPECT_EQ(resolveProgramDirectory(" "), "");
}

}  // namespace
}  // namespace varimux
