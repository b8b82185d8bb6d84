/*
 * Tests TextFile, which opens a named file and returns one line per readLine call, reporting line,
 * cut or ended. The table cases check that only LF ends a line, that CR bytes stay in the line,
 * that an unfinished last line still counts, and that the line is left empty once the end is
 * reached. The remaining tests check that the name is trimmed, that a line is cut at the bound,
 * that a failed open gives no lines, and that reopening drops everything from the previous file.
 */
#include "relay/text_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace varimux {
namespace {

using Lines = std::vector<std::string>;

// One file's bytes and the lines readLine must return for them, in order; name labels the case in
// failures and in the generated test names.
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

// npos as the bound means no line is cut, however long it is.
constexpr std::size_t noBound = std::string::npos;

TEST_P(TextFileReadLine, GivesEachLineThenTheEnd) {
    const ReadCase& c = GetParam();
    testing::ScratchFolder dir;
    const std::string name = dir.file("text.txt");
    testing::writeFile(name, c.contents);
    TextFile file;
    ASSERT_EQ(file.open(name), std::error_code());
    Lines lines;
    std::string line;
    while (file.readLine(line, noBound) == TextFile::Read::line) {
        lines.push_back(line);
        // Catches a reader that never reports the end: collection fails at most one line past the
        // expected count.
        ASSERT_LE(lines.size(), c.expected.size() + 1) << "does not stop";
    }
    EXPECT_EQ(lines, c.expected);
    // Once the end is reached, readLine leaves the line empty instead of holding the last line
    // read.
    EXPECT_EQ(line, "");
    // The end stays the end: a further call still reports ended.
    EXPECT_EQ(file.readLine(line, noBound), TextFile::Read::ended);
}

// CR bytes stay for the reader to judge: the translation file keeps one inside a line,
// a file read by a rule drops them.
INSTANTIATE_TEST_SUITE_P(
    Table, TextFileReadLine,
    ::testing::Values(ReadCase{"CrLfThenUnfinished", "a\r\nb", {"a\r", "b"}},
                      ReadCase{"EmptyLineKept", "a\n\n", {"a", ""}}, ReadCase{"EmptyFile", "", {}},
                      ReadCase{"LoneCrKept", "a\rb\n", {"a\rb"}},
                      ReadCase{"CrLfOnly", "\r\n", {"\r"}}, ReadCase{"CrOnly", "\r", {"\r"}},
                      ReadCase{"UnfinishedOnly", "x", {"x"}},
                      ReadCase{"LongerThanOneRead",
                               std::string(70000, 'x') + "\r\n" + std::string(70000, 'y'),
                               {std::string(70000, 'x') + "\r", std::string(70000, 'y')}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFile, OpensATrimmedName) {
    testing::ScratchFolder dir;
    const std::string name = dir.file("named.txt");
    testing::writeFile(name, "one\n");
    TextFile file;
    // The leading spaces and the trailing tab, CR and LF are dropped from the name before opening.
    ASSERT_EQ(file.open("  " + name + "\t\r\n"), std::error_code());
    std::string line;
    EXPECT_EQ(file.readLine(line, noBound), TextFile::Read::line);
    EXPECT_EQ(line, "one");
}

// A line without end, or a file without end, costs no more than the bound.
TEST(TextFile, ALineIsCutAtTheBound) {
    testing::ScratchFolder dir;
    testing::writeFile(dir.file("long.txt"), "abc\n" + std::string(100000, 'x') + "\nend\n");
    TextFile file;
    ASSERT_EQ(file.open(dir.file("long.txt")), std::error_code());
    std::string line;
    // With bound 3 and the line "abc", a line exactly as long as the bound is whole and is
    // reported as line, not cut.
    EXPECT_EQ(file.readLine(line, 3), TextFile::Read::line);
    EXPECT_EQ(line, "abc");
    // The 100000-byte line meets bound 70000, so its first 70000 bytes come back and the result is
    // cut.
    EXPECT_EQ(file.readLine(line, 70000), TextFile::Read::cut);
    EXPECT_EQ(line, std::string(70000, 'x'));
}

TEST(TextFile, WhatCannotBeOpenedGivesNoLines) {
    testing::ScratchFolder dir;
    for (const std::string& name :
         {dir.file("missing.txt"), std::string(), std::string(" \t "), dir.path().string()}) {
        SCOPED_TRACE(name);
        TextFile file;
        EXPECT_NE(file.open(name), std::error_code());
        // "stale" shows that after a failed open, readLine clears the line and reports ended.
        std::string line = "stale";
        EXPECT_EQ(file.readLine(line, noBound), TextFile::Read::ended);
        EXPECT_EQ(line, "");
    }
}

// A file object is reused by opening the next file: nothing of the first may remain.
TEST(TextFile, ReopeningStartsAfresh) {
    testing::ScratchFolder dir;
    // The first file holds more than its first line, so bytes are still unread when the second
    // file is opened.
    testing::writeFile(dir.file("one.txt"), std::string(10, 'a') + "\nrest\n");
    testing::writeFile(dir.file("two.txt"), "b\n");
    TextFile file;
    std::string line;
    ASSERT_EQ(file.open(dir.file("one.txt")), std::error_code());
    ASSERT_EQ(file.readLine(line, noBound), TextFile::Read::line);
    ASSERT_EQ(file.open(dir.file("two.txt")), std::error_code());
    ASSERT_EQ(file.readLine(line, noBound), TextFile::Read::line);
    // The line is only "b", so nothing left from one.txt leaks into the new file.
    EXPECT_EQ(line, "b");
    EXPECT_EQ(file.readLine(line, noBound), TextFile::Read::ended);
    // A failed open also drops the file opened before it, so the next read reports ended.
    EXPECT_NE(file.open(dir.file("missing.txt")), std::error_code());
    EXPECT_EQ(file.readLine(line, noBound), TextFile::Read::ended);
}

}  // namespace
}  // namespace varimux
