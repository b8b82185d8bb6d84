#include "relay/line_cutter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace varimux {
namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;

// Each line as it was handed over, with a mark for how it ended: nothing for an LF, "~"
// for the length limit, "$" for the end of the input.
std::string recorded(std::string_view line, LineEnd end) {
    return std::string(line) + (end == LineEnd::limit        ? "~"
                                : end == LineEnd::endOfInput ? "$"
                                                             : "");
}

Lines cutInChunks(const std::vector<std::string_view>& chunks, std::size_t limit) {
    LineCutter cutter(limit);
    Lines lines;
    auto collect = [&](std::string_view line, LineEnd end) {
        lines.push_back(recorded(line, end));
        return true;
    };
    for (std::string_view chunk : chunks)
        cutter.feed(chunk, collect);
    cutter.finish(collect);
    return lines;
}

struct CutCase {
    const char* name;
    std::string input;
    Lines expected;
    std::size_t limit = maxLineLength;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const CutCase& c, std::ostream* out) {
    *out << c.name;
}

class LineCutterSplits : public ::testing::TestWithParam<CutCase> {};

// Where the reads happen to end must never change the lines.
TEST_P(LineCutterSplits, SameLinesWhateverTheChunks) {
    const CutCase& c = GetParam();
    const std::string_view input = c.input;

    EXPECT_EQ(cutInChunks({input}, c.limit), c.expected) << "whole";

    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < input.size(); ++i)
        bytes.push_back(input.substr(i, 1));
    EXPECT_EQ(cutInChunks(bytes, c.limit), c.expected) << "byte by byte";

    for (std::size_t at = 0; at <= input.size(); ++at) {
        EXPECT_EQ(cutInChunks({input.substr(0, at), input.substr(at)}, c.limit), c.expected)
            << "split at " << at;
    }

    std::mt19937 random(12345);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::string_view> chunks;
        for (std::size_t at = 0; at < input.size();) {
            std::size_t size = std::uniform_int_distribution<std::size_t>(0, 4)(random);
            chunks.push_back(input.substr(at, size));
            at += size;
        }
        EXPECT_EQ(cutInChunks(chunks, c.limit), c.expected) << "random round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineCutterSplits,
    ::testing::Values(
        CutCase{"Plain", "abc\n", {"abc"}}, CutCase{"CrLf", "abc\r\n", {"abc"}},
        CutCase{"LfAlone", "\n", {""}}, CutCase{"CrLfAlone", "\r\n", {""}},
        CutCase{"LoneCrInside", "a\rb\n", {"ab"}},
        CutCase{"CrsEverywhere", "\r\ra\r\rb\r\r\n\r", {"ab"}},
        CutCase{"NulKept", "a\0b\n"s, {"a\0b"s}}, CutCase{"NulOnly", "\0\r\n"s, {"\0"s}},
        // The unfinished last line once was dropped; a peer that leaves
        // without a line end has still said it.
        CutCase{"UnfinishedLineAtTheEnd", "abc", {"abc$"}},
        CutCase{"UnfinishedAfterLines", "one\ntwo\r\nthree", {"one", "two", "three$"}},
        CutCase{"UnfinishedCrOnlyIsNoLine", "one\n\r", {"one"}},
        CutCase{"EmptyLinesKept", "\n\r\n\nx\n", {"", "", "", "x"}}, CutCase{"Nothing", "", {}},
        CutCase{"AtTheLimit", "abcd\nefgh", {"abcd", "efgh$"}, 4},
        CutCase{"PastTheLimit", "abcdefghij\n", {"abcd~", "efgh~", "ij"}, 4},
        CutCase{"TwiceTheLimit", "abcdefgh\nx\n", {"abcd~", "efgh", "x"}, 4},
        CutCase{"CrsNotCounted", "ab\rc\rd\r\ne\n", {"abcd", "e"}, 4},
        CutCase{"CutAndUnfinished", "abcdef", {"abcd~", "ef$"}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineCutter, HoldsTheUnfinishedLineUntilItEnds) {
    LineCutter cutter;
    Lines lines;
    auto collect = [&](std::string_view line, LineEnd) {
        lines.emplace_back(line);
        return true;
    };
    EXPECT_TRUE(cutter.feed("ab\rc", collect));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(cutter.unfinishedLine().size(), 3u);
    EXPECT_TRUE(cutter.feed("d\nef", collect));
    EXPECT_EQ(lines, Lines{"abcd"});
    EXPECT_EQ(cutter.unfinishedLine().size(), 2u);
}

// A handler that says stop drops the rest of the chunk; nothing of it may leak into the
// next line, whether the stopping line was whole in the chunk or had begun earlier.
TEST(LineCutter, HandlerFalseDropsTheRestOfTheChunk) {
    for (const char* before : {"", "x"}) {
        SCOPED_TRACE(before);
        LineCutter cutter;
        Lines lines;
        auto collectUntilStop = [&](std::string_view line, LineEnd) {
            lines.emplace_back(line);
            return line.find("stop") == std::string_view::npos;
        };
        EXPECT_TRUE(cutter.feed(before, collectUntilStop));
        EXPECT_FALSE(cutter.feed("stop\nb\nc", collectUntilStop));
        EXPECT_EQ(lines, Lines{std::string(before) + "stop"});
        EXPECT_EQ(cutter.unfinishedLine().size(), 0u);
        EXPECT_TRUE(cutter.feed("d\n", collectUntilStop));
        EXPECT_EQ(lines, (Lines{std::string(before) + "stop", "d"}));
    }
    // The same for a piece cut at the limit.
    LineCutter cutter(4);
    Lines lines;
    EXPECT_FALSE(cutter.feed("stopabc\nd", [&](std::string_view line, LineEnd end) {
        lines.push_back(recorded(line, end));
        return false;
    }));
    EXPECT_EQ(lines, Lines{"stop~"});
    EXPECT_EQ(cutter.unfinishedLine().size(), 0u);
}

// A sink that takes runs of whole lines as they are is asked again after each step, from
// where the step ended, and only the bytes it leaves to cut become lines. A line past the
// limit may be taken uncut: it would go on whole in any case. (Rests that could hold such
// a line were once never offered, when the limit still cut lines.)
TEST(LineCutter, PlanTakesRunsAndCutsOnlyWhatItLeaves) {
    LineCutter cutter(4);
    std::vector<std::size_t> askedAt;
    Lines lines;
    // Takes every line but those that begin with "c", which it cuts one at a time.
    auto plan = [&](std::string_view rest, std::size_t at) {
        askedAt.push_back(at);
        std::size_t run = at;
        while (run < rest.size() && rest[run] != 'c' && rest.find('\n', run) != rest.npos)
            run = rest.find('\n', run) + 1;
        const std::size_t lineFeed = rest.find('\n', run);
        return ReadStep{run - at, lineFeed == rest.npos ? rest.npos : lineFeed + 1 - run};
    };
    auto collect = [&](std::string_view line, LineEnd end) {
        lines.push_back(recorded(line, end));
        return true;
    };
    EXPECT_TRUE(cutter.feed("a\nbbbbbbb\nc1\nd\nc2\ne", plan, collect));
    EXPECT_EQ(lines, (Lines{"c1", "c2"}));
    EXPECT_EQ(askedAt, (std::vector<std::size_t>{0, 13, 18}));
    EXPECT_EQ(cutter.unfinishedLine(), "e");
    // The line begun is finished before the plan is asked about the rest.
    EXPECT_TRUE(cutter.feed("e\nc3\n", plan, collect));
    EXPECT_EQ(lines, (Lines{"c1", "c2", "ee", "c3"}));
}

}  // namespace
}  // namespace varimux
