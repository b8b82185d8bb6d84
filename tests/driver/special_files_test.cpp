/*
 * Checks how reading, logging, rule loading and copying treat names that are not regular files: a
 * directory, a missing name, a FIFO, device files, and a hard link, a symbolic link or a
 * roundabout path leading back to the source. Each case asserts either the system's reason text or
 * that the operation failed and changed nothing. The fixture builds a scratch folder holding the
 * FIFO and a plain file, which the tests share.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "diag/log.h"
#include "driver/rules_file.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/system_error.h"
#include "relay/text_file.h"
#include "scratch_folder.h"

namespace varimux {
namespace {

// Files that are no regular files: each would block an open or a read, or never end.
class SpecialFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // No process ever opens the FIFO for writing, so a blocking open for reading would wait
        // for ever; every test that touches it depends on the code refusing it first.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        testing::writeFile(dir.file("plain.txt"), "plain\n");
    }

    testing::ScratchFolder dir;
    // Declared after dir, so dir is constructed before this initializer calls dir.file.
    const std::string fifo = dir.file("fifo");
};

TEST_F(SpecialFiles, ReadingOpensOnlyRegularFilesAndSaysWhy) {
    struct Case {
        std::string name;
        std::string reason;
    };
    for (const Case& c :
         {Case{dir.path().string(), "Is a directory"},
          Case{dir.file("missing.txt"), "No such file or directory"},
          Case{fifo, "Not a regular file"}, Case{"/dev/zero", "Not a regular file"}}) {
        TextFile file;
        // The case name is streamed into the message, so a failure shows which of the four names
        // broke.
        EXPECT_EQ(platform::systemErrorText(file.open(c.name)), c.reason) << c.name;
    }
    TextFile file;
    EXPECT_EQ(file.open(dir.file("plain.txt")), std::error_code());
}

// Without a reader a FIFO would hold the log's open for ever.
TEST_F(SpecialFiles, TheLogIsARegularFileOrNone) {
    // /dev/null is a character device, so it is refused like the FIFO and the directory, even
    // though writing to it would never block.
    for (const std::string& name : {fifo, std::string("/dev/null"), dir.path().string()}) {
        Log log(platform::tickCount);
        EXPECT_NE(log.open(name), std::error_code()) << name;
        EXPECT_FALSE(log.isOpen());
    }
}

TEST_F(SpecialFiles, ATranslationFileThatIsNoneLoadsNoRulesAndSaysWhy) {
    struct Case {
        std::string name;
        bool mayBeMissing;
        std::vector<LoadWarning> warnings;
    };
    for (const Case& c :
         {Case{dir.path().string(),
               true,
               {{0, "cannot be read (Is a directory), so no rules are loaded"}}},
          Case{fifo, false, {{0, "cannot be read (Not a regular file), so no rules are loaded"}}},
          Case{"/dev/zero",
               false,
               {{0, "cannot be read (Not a regular file), so no rules are loaded"}}},
          Case{dir.file("missing.ini"),
               false,
               {{0, "cannot be read (No such file or directory), so no rules are loaded"}}},
          // Only the default name may be missing without a word.
          Case{dir.file("missing.ini"), true, {}}}) {
        // The directory case passes mayBeMissing as true and still warns, so the flag silences
        // only a name that does not exist.
        const TranslationRules rules = loadTranslationFile(c.name, c.mayBeMissing);
        EXPECT_TRUE(rules.client2Server.empty());
        EXPECT_TRUE(rules.settings.empty());
        EXPECT_EQ(rules.warnings.size(), c.warnings.size()) << c.name;
        // Looping to the shorter length keeps a size mismatch, already reported above, from
        // indexing past either vector.
        for (std::size_t i = 0; i < std::min(rules.warnings.size(), c.warnings.size()); ++i) {
            EXPECT_EQ(rules.warnings[i].line, c.warnings[i].line);
            EXPECT_EQ(rules.warnings[i].text, c.warnings[i].text) << c.name;
        }
    }
}

TEST_F(SpecialFiles, ACopyOntoItselfIsRefusedByAnyName) {
    ASSERT_EQ(::link(dir.file("plain.txt").c_str(), dir.file("hard.txt").c_str()), 0);
    ASSERT_EQ(::symlink("plain.txt", dir.file("soft.txt").c_str()), 0);
    for (const std::string& destination :
         {dir.file("plain.txt"), dir.path().string() + "/./plain.txt", dir.file("hard.txt"),
          dir.file("soft.txt")}) {
        EXPECT_EQ(platform::systemErrorText(
                      platform::copyFile(dir.file("plain.txt"), destination).failure),
                  "Source and destination are the same file")
            << destination;
        // Checked after each attempt: a copy that opened the destination for writing first would
        // have truncated the source.
        EXPECT_EQ(testing::readFile(dir.file("plain.txt")), "plain\n");
    }
    // Either direction through the FIFO must fail rather than block.
    EXPECT_NE(platform::copyFile(fifo, dir.file("copy.txt")).failure, std::error_code());
    EXPECT_NE(platform::copyFile(dir.file("plain.txt"), fifo).failure, std::error_code());
}

// A new copy carries the source's permissions, less the umask as any new file; an
// existing destination keeps the mode its owner gave it (it used to take the source's).
TEST_F(SpecialFiles, ACopyCarriesThePermissionsButNoSpecialBits) {
    const std::string source = dir.file("program");
    testing::writeFile(source, "#!/bin/sh\n");
    // Sets setuid, setgid and sticky along with every permission bit; a new copy must carry none
    // of the special bits.
    ASSERT_EQ(::chmod(source.c_str(), 06777 | S_ISVTX), 0);
    // The old contents are longer, so the check below also shows the destination was truncated,
    // not overwritten in place.
    testing::writeFile(dir.file("old"), "longer old contents\n");
    ASSERT_EQ(::chmod(dir.file("old").c_str(), 0600), 0);
    const mode_t umask = ::umask(027);
    const std::error_code toNew = platform::copyFile(source, dir.file("new")).failure;
    const std::error_code toOld = platform::copyFile(source, dir.file("old")).failure;
    ::umask(umask);
    // Checked only after the umask is restored, since a failed ASSERT returns from the test at
    // once.
    ASSERT_EQ(toNew, std::error_code());
    ASSERT_EQ(toOld, std::error_code());
    for (const auto& [destination, mode] :
         {std::pair{dir.file("new"), 0750u}, std::pair{dir.file("old"), 0600u}}) {
        struct stat info;
        ASSERT_EQ(::stat(destination.c_str(), &info), 0);
        // Masking with 07777 drops the file-type bits. For the new file, 0777 less the umask 027
        // gives 0750.
        EXPECT_EQ(info.st_mode & 07777, mode) << destination;
        EXPECT_EQ(testing::readFile(destination), "#!/bin/sh\n");
    }
}

}  // namespace
}  // namespace varimux
