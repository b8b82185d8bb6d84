#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "process/program_file.h"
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
        // Long arguments are no reason to lose the program: the system's limit applies
        // (an earlier limit of 259 characters gave nothing here).
        {"my prog " + std::string(300, 'x'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        std::optional<ProgramFile> found = findProgramFile(prefix + c.rest);
        ASSERT_EQ(found.has_value(), c.found);
        if (found) {
            EXPECT_EQ(found->path, prefix + "my prog");
            EXPECT_EQ(found->directory, prefix);
            EXPECT_EQ(found->rest, c.rest.substr(7));
        }
    }
}

// A path in quotes is the program wholly, and its folder is chosen as for the same path
// without quotes; what follows the quotes is the rest as written.
TEST_F(ProgramDirectory, FindsTheProgramInQuotesAsWithout) {
    struct Case {
        std::string commandLine;
        std::optional<std::string> rest;  // none: no program
    };
    const Case cases[] = {
        {"\"" + prefix + "my prog\" -x", " -x"},
        {"\"" + prefix + "my prog\"", ""},
        {"\"" + prefix + "my prog\"-x \"y z\"", "-x \"y z\""},
        // The quotes hold the whole name: no part of it is cut back to.
        {"\"" + prefix + "my prog -x\"", std::nullopt},
        {"\"" + prefix + "my prog", std::nullopt},
        {"\"" + directory.string() + "\" -x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        std::optional<ProgramFile> found = findProgramFile(c.commandLine);
        ASSERT_EQ(found.has_value(), c.rest.has_value());
        if (found) {
            EXPECT_EQ(found->path, prefix + "my prog");
            EXPECT_EQ(found->directory, prefix);
            EXPECT_EQ(found->rest, c.rest);
        }
    }
}

// Cutting a command line back must not stop at a folder that happens to exist.
TEST_F(ProgramDirectory, NothingOrADirectoryIsNoProgram) {
    for (const std::string& commandLine :
         {std::string(), std::string(" "), directory.string() + " -x", prefix + " -x"}) {
        SCOPED_TRACE(commandLine);
        EXPECT_FALSE(findProgramFile(commandLine));
    }
}

}  // namespace
}  // namespace varimux
