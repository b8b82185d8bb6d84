#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "process/server_process.h"
#include "scratch_folder.h"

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

    testing::ScratchFolder root;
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

// Cutting a command line back must not stop at a folder that happens to exist.
TEST_F(ProgramDirectory, ADirectoryIsNoProgram) {
    EXPECT_EQ(resolveProgramDirectory(directory.string() + " -x"), "");
    EXPECT_EQ(resolveProgramDirectory(prefix + " -x"), "");
    EXPECT_EQ(resolveProgramDirectory(" "), "");
}

}  // namespace
}  // namespace varimux
