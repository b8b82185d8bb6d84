#include "diag/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "busy_loops.h"
#include "platform/files.h"
#include "platform/io.h"
#include "platform/system_error.h"
#include "scratch_folder.h"

namespace varimux {
namespace {

using testing::BusyLoops;
using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

// Expected texts write the system's line end as "$": LF here, CR LF on Windows.
std::string native(std::string text) {
    for (std::size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at)) {
        text.replace(at, 1, platform::textLineEnd);
        at += std::string_view(platform::textLineEnd).size();
    }
    return text;
}

struct EntryCase {
    const char* name;
    char mark;
    std::string text;
    std::uint32_t elapsedMs;
    std::string expected;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const EntryCase& c, std::ostream* out) {
    *out << c.name;
}

class FormatLogEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(FormatLogEntry, StampsTheFirstLineAndEndsEachWithTheSystemsLineEnd) {
    const EntryCase& c = GetParam();
    EXPECT_EQ(formatLogEntry(c.mark, c.text, c.elapsedMs), native(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatLogEntry,
    ::testing::Values(EntryCase{"EmptyText", '-', "", 0, "0.000: - $"},
                      EntryCase{"TwoLinesOneStamp", '>', "a\nb", 65007, "65.007: > a$b$"},
                      EntryCase{"TrailingLf", '<', "a\n", 999, "0.999: < a$"},
                      // A CR before an LF is the text's own where LF alone ends a line.
                      EntryCase{"TrailingCrLf", '<', "a\r\n", 1000, "1.000: < a\r\n"},
                      EntryCase{"LoneCrKept", '-', "a\rb", 5, "0.005: - a\rb$"},
                      EntryCase{"CrAtTheEndKept", '-', "a\r", 5, "0.005: - a\r$"},
                      EntryCase{"CrBeforeCrLf", '-', "a\r\r\n", 5, "0.005: - a\r\r\n"},
                      EntryCase{"LfOnly", '-', "\n", 0, "0.000: - $"},
                      EntryCase{"InnerEmptyLine", '-', "a\n\nb", 10, "0.010: - a$$b$"},
                      EntryCase{"PriorityReport", '-', "Priority class set to idle\n", 61234,
                                "61.234: - Priority class set to idle$"},
                      EntryCase{"ManySeconds", '-', "x", 1234567, "1234.567: - x$"},
                      EntryCase{"LargestStamp", '-', "x", 0xFFFFFFFFu, "4294967.295: - x$"}),
    [](const auto& info) { return std::string(info.param.name); });

std::uint32_t fakeNow = 0;
std::uint32_t fakeTicks() {
    return fakeNow;
}

TEST(Log, AppendsToAnExistingFileCountingFromTheClockStart) {
    ScratchFolder dir;
    const std::string name = dir.file("run.log");
    writeFile(name, "old\r\n");
    fakeNow = 5000;
    Log log(fakeTicks);
    ASSERT_EQ(log.open(name), std::error_code());
    EXPECT_TRUE(log.isOpen());
    log.writeLogEntry(eventMark, "before start");
    log.startClock();
    fakeNow = 6234;
    log.writeLogEntry(clientMark, "hello");
    log.writeLogEntry(serverMark, "two\nlines");
    log.flush();
    EXPECT_EQ(readFile(name),
              native("old\r\n0.000: - before start$1.234: > hello$1.234: < two$lines$"));
}

TEST(Log, ABatchKeepsEachEntrysStampAndLandsInOneWrite) {
    ScratchFolder dir;
    const std::string name = dir.file("run.log");
    fakeNow = 0;
    Log log(fakeTicks);
    ASSERT_EQ(log.open(name), std::error_code());
    log.startClock();
    std::string batch;
    fakeNow = 5;
    log.addLogEntry(batch, clientMark, "a");
    fakeNow = 1007;
    log.addLogEntry(batch, serverMark, "b\nc");
    EXPECT_EQ(readFile(name), "");
    log.writeLogEntry(eventMark, "other thread");
    log.writeBatch(batch);
    EXPECT_TRUE(batch.empty());
    log.flush();
    EXPECT_EQ(readFile(name), native("1.007: - other thread$0.005: > a$1.007: < b$c$"));
}

TEST(Log, CreatesAMissingFileAndTrimsTheName) {
    ScratchFolder dir;
    const std::string name = dir.file("new.log");
    Log log(fakeTicks);
    ASSERT_EQ(log.open(" \t" + name + " \r\n"), std::error_code());
    log.startClock();
    log.writeLogEntry(eventMark, "");
    log.flush();
    EXPECT_EQ(readFile(name), native("0.000: - $"));
}

TEST(Log, ASecondWriterIsRefusedWhileTheFirstHoldsTheFile) {
    ScratchFolder dir;
    const std::string name = dir.file("shared.log");
    {
        Log first(fakeTicks);
        ASSERT_EQ(first.open(name), std::error_code());
        Log second(fakeTicks);
        EXPECT_NE(second.open(name), std::error_code());
        EXPECT_FALSE(second.isOpen());
        second.writeLogEntry(eventMark, "lost");
        first.writeLogEntry(eventMark, "kept");
        first.flush();
        // Others may still read it.
        EXPECT_NE(readFile(name).find("kept"), std::string::npos);
    }
    EXPECT_EQ(readFile(name).find("lost"), std::string::npos);
    Log third(fakeTicks);
    EXPECT_EQ(third.open(name), std::error_code());
}

TEST(Log, AClosedLogWritesNothing) {
    ScratchFolder dir;
    Log never(fakeTicks);
    EXPECT_FALSE(never.isOpen());
    never.writeLogEntry(eventMark, "nowhere");

    Log blank(fakeTicks);
    EXPECT_TRUE(platform::namesNoFile(blank.open(" \t ")));
    EXPECT_TRUE(platform::namesNoFile(blank.open("")));
    blank.writeLogEntry(eventMark, "nowhere");

    Log unreachable(fakeTicks);
    EXPECT_TRUE(platform::namesNoFile(unreachable.open(dir.file("missing/dir/x.log"))));
    unreachable.writeLogEntry(eventMark, "nowhere");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Log, EntriesOfConcurrentWritersNeverInterleave) {
    ScratchFolder dir;
    const std::string name = dir.file("busy.log");
    Log log(fakeTicks);
    ASSERT_EQ(log.open(name), std::error_code());
    log.startClock();
    constexpr int writers = 4;
    constexpr int entries = 300;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&log, w] {
            for (int i = 0; i < entries; ++i) {
                log.writeLogEntry(eventMark, "writer " + std::to_string(w) + " entry " +
                                                 std::to_string(i) + "\nsecond line " +
                                                 std::to_string(w));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    log.flush();

    std::istringstream in(readFile(name));
    const std::string stamp = "0.000: - writer ";
    // What getline leaves of the line end.
    const std::string rest = native("$").substr(0, native("$").size() - 1);
    std::vector<int> next(writers, 0);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        ASSERT_EQ(line.rfind(stamp, 0), 0u) << line;
        int w = line[stamp.size()] - '0';
        ASSERT_TRUE(w >= 0 && w < writers) << line;
        EXPECT_EQ(line.substr(stamp.size() + 1), " entry " + std::to_string(next[w]++) + rest);
        ASSERT_TRUE(std::getline(in, line));
        EXPECT_EQ(line, "second line " + std::to_string(w) + rest);
        ++count;
    }
    EXPECT_EQ(count, writers * entries);
}

// As the relay does it: the client's side hands over a request's entry, sends the request
// and then writes what it handed over; the server's side answers only once it has the
// request, and logs the answer first. Every answer must land behind its request, whole,
// however the threads are scheduled.
TEST(Log, EveryRequestsEntryPrecedesItsAnswersUnderLoad) {
    ScratchFolder dir;
    const std::string name = dir.file("rounds.log");
    Log log(fakeTicks);
    ASSERT_EQ(log.open(name), std::error_code());
    log.startClock();
    platform::OwnedHandle requestsIn, requestsOut, answersIn, answersOut;
    ASSERT_TRUE(platform::createPipe(requestsIn, requestsOut));
    ASSERT_TRUE(platform::createPipe(answersIn, answersOut));
    constexpr int rounds = 10000;
    BusyLoops load;
    std::thread server([&] {
        char request;
        for (int i = 0; platform::readFile(requestsIn.get(), &request, 1) == 1; ++i) {
            log.writeLogEntry(serverMark, "answer " + std::to_string(i));
            if (!platform::writeAll(answersOut.get(), "a")) return;
        }
    });
    std::string batch;
    int round = 0;
    for (char answer; round < rounds; ++round) {
        log.addLogEntry(batch, clientMark, "request " + std::to_string(round));
        log.writeBatch(batch);
        if (!platform::writeAll(requestsOut.get(), "r")) break;
        log.flush();
        if (platform::readFile(answersIn.get(), &answer, 1) != 1) break;
    }
    requestsOut.reset();
    server.join();
    ASSERT_EQ(round, rounds);
    log.flush();

    std::string expected;
    for (int i = 0; i < rounds; ++i) {
        expected += formatLogEntry(clientMark, "request " + std::to_string(i), 0);
        expected += formatLogEntry(serverMark, "answer " + std::to_string(i), 0);
    }
    const std::string logged = readFile(name);
    const auto differs =
        std::mismatch(logged.begin(), logged.end(), expected.begin(), expected.end());
    const std::size_t at = static_cast<std::size_t>(differs.first - logged.begin());
    const std::size_t line = logged.rfind('\n', at == 0 ? 0 : at - 1);
    EXPECT_EQ(at, expected.size()) << "the log differs in this line: "
                                   << logged.substr(line == std::string::npos ? 0 : line + 1, 80);
    EXPECT_EQ(logged.size(), expected.size());
}

}  // namespace
}  // namespace varimux
