/*
 * Checks TextFile's line reading against a table of file contents, then its handling of names. A
 * line ends at LF, a CR is dropped, and an unfinished last line still counts. open trims
 * whitespace around the name and fails on missing, blank or directory names, after which readLine
 * gives nothing. Reopening the same object must drop every byte of the previous file.
 */
#include "diag/text_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace varimux {
namespace {

using Lines = std::vector<std::string>;

// Each case gives the bytes written to the file and the lines readLine must return, in order.
struct ReadCase {
    const char* name;
    std::string contents;
    Lines expected;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class TextFileReadLine : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TextFileReadLine, GivesEachLineThenFalse) {
    const ReadCase& c = GetParam();
    testing::ScratchFolder dir;
    const std::string name = dir.file("text.txt");
    testing::writeFile(name, c.contents);
    TextFile file;
    ASSERT_TRUE(file.open(name));
    Lines lines;
    std::string line;
    while (file.readLine(line)) {
        lines.push_back(line);
        // The cap of expected plus one stops a readLine that never returns false from looping
        // forever.
        ASSERT_LE(lines.size(), c.expected.size() + 1) << "does not stop";
    }
    EXPECT_EQ(lines, c.expected);
    // Once readLine returns false, the line it was given must be left empty.
    EXPECT_EQ(line, "");
    EXPECT_FALSE(file.readLine(line));
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextFileReadLine,
    ::testing::Values(ReadCase{"CrLfThenUnfinished", "a\r\nb", {"a", "b"}},
                      ReadCase{"EmptyLineKept", "a\n\n", {"a", ""}}, ReadCase{"EmptyFile", "", {}},
                      ReadCase{"LoneCrDropped", "a\rb\n", {"ab"}},
                      ReadCase{"CrLfOnly", "\r\n", {""}}, ReadCase{"CrOnlyIsNoLine", "\r", {}},
                      ReadCase{"UnfinishedOnly", "x", {"x"}},
                      ReadCase{"LongerThanOneRead",
                               std::string(70000, 'x') + "\r\n" + std::string(70000, 'y'),
                               {std::string(70000, 'x'), std::string(70000, 'y')}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFile, OpensATrimmedName) {
    testing::ScratchFolder dir;
    const std::string name = dir.file("named.txt");
    testing::writeFile(name, "one\n");
    TextFile file;
    // Leading spaces and a trailing tab, CR and LF are all trimmed before the file is opened.
    ASSERT_TRUE(file.open("  " + name + "\t\r\n"));
    std::string line;
    EXPECT_TRUE(file.readLine(line));
    EXPECT_EQ(line, "one");
}

TEST(TextFile, WhatCannotBeOpenedGivesNoLines) {
    testing::ScratchFolder dir;
    for (const std::string& name :
         {dir.file("missing.txt"), std::string(), std::string(" \t "), dir.path().string()}) {
        SCOPED_TRACE(name);
        TextFile file;
        EXPECT_FALSE(file.open(name));
        std::string line = "stale";
        // The line starts as "stale", so the next check shows that a failed read clears it.
        EXPECT_FALSE(file.readLine(line));
        EXPECT_EQ(line, "");
    }
}

// A file object is reused by opening the next file: nothing of the first may remain.
TEST(TextFile, ReopeningStartsAfresh) {
    testing::ScratchFolder dir;
    testing::writeFile(dir.file("one.txt"), std::string(10, 'a') + "\nrest\n");
    testing::writeFile(dir.file("two.txt"), "b\n");
    TextFile file;
    std::string line;
    ASSERT_TRUE(file.open(dir.file("one.txt")));
    ASSERT_TRUE(file.readLine(line));
    // Only one of the first file's two lines was read, so the unread "rest" must not show up after
    // this open.
    ASSERT_TRUE(file.open(dir.file("two.txt")));
    ASSERT_TRUE(file.readLine(line));
    EXPECT_EQ(line, "b");
    EXPECT_FALSE(file.readLine(line));
    // A failed open after a successful one must also leave none of the old file's lines to read.
    EXPECT_FALSE(file.open(dir.file("missing.txt")));
    EXPECT_FALSE(file.readLine(line));
}

}  // namespace
}  // namespace varimux
