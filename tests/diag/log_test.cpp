#include "diag/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <random>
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

TEST_P(FormatLogEntry, StampsTheTextAsOneLineWithTheSystemsLineEnd) {
    const EntryCase& c = GetParam();
    EXPECT_EQ(formatLogEntry(c.mark, c.text, c.elapsedMs), native(c.expected));
}

// Line ends and control bytes inside a text are shown as forms, so no text can end its
// entry or start another: the line ends and CRs of the cases that show them used to reach
// the file as they were, an inner LF starting an unstamped line.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatLogEntry,
    ::testing::Values(
        EntryCase{"EmptyText", '-', "", 0, "0.000: - $"},
        EntryCase{"InnerLfShown", '>', "a\nb", 65007, "65.007: > a\\nb$"},
        EntryCase{"TrailingLf", '<', "a\n", 999, "0.999: < a$"},
        // CR LF ending the text is its own line end on either system.
        EntryCase{"TrailingCrLf", '<', "a\r\n", 1000, "1.000: < a$"},
        EntryCase{"LoneCrShown", '-', "a\rb", 5, "0.005: - a\\rb$"},
        EntryCase{"CrAtTheEndShown", '-', "a\r", 5, "0.005: - a\\r$"},
        EntryCase{"CrBeforeCrLf", '-', "a\r\r\n", 5, "0.005: - a\\r$"},
        EntryCase{"LfOnly", '-', "\n", 0, "0.000: - $"},
        EntryCase{"InnerEmptyLine", '-', "a\n\nb", 10, "0.010: - a\\n\\nb$"},
        EntryCase{"ForgedEntry", '-', "Open file: nofile\n9.999: < forged server line", 5,
                  "0.005: - Open file: nofile\\n9.999: < forged server line$"},
        EntryCase{"ControlBytesInHex", '<', std::string("\x01\x1b[1A\x7f\0z", 8), 5,
                  "0.005: < \\x01\\x1b[1A\\x7f\\x00z$"},
        EntryCase{"TabsAndUtf8Stay", '>', "a\tb\tcaf\xc3\xa9 \xe2\x82\xac\t", 5,
                  "0.005: > a\tb\tcaf\xc3\xa9 \xe2\x82\xac\t$"},
        EntryCase{"WindowsPathStays", '-', "Open file: C:\\dir\\file.txt", 5,
                  "0.005: - Open file: C:\\dir\\file.txt$"},
        // A backslash is doubled only where it would read as the start of a form.
        EntryCase{"BackslashBeforeFormLetters", '-', "C:\\new\\x\\rate\\\\share", 5,
                  "0.005: - C:\\\\new\\\\x\\\\rate\\\\\\share$"},
        EntryCase{"BackslashBeforeALineEnd", '>', "a\\\nb", 5, "0.005: > a\\\\\\nb$"},
        EntryCase{"BackslashAtTheEnd", '>', "end\\", 5, "0.005: > end\\$"},
        EntryCase{"BackslashBeforeItsOwnLineEnd", '>', "end\\\n", 5, "0.005: > end\\$"},
        EntryCase{"PriorityReport", '-', "Priority class set to idle\n", 61234,
                  "61.234: - Priority class set to idle$"},
        EntryCase{"ManySeconds", '-', "x", 1234567, "1234.567: - x$"},
        EntryCase{"LargestStamp", '-', "x", 0xFFFFFFFFu, "4294967.295: - x$"}),
    [](const auto& info) { return std::string(info.param.name); });

// The forms read back as the manual describes them: \\ is a backslash, \n an LF, \r a CR,
// \xHH the byte, and a backslash before anything else is itself.
std::string readBack(std::string_view shown) {
    std::string text;
    for (std::size_t at = 0; at < shown.size(); ++at) {
        const std::string_view rest = shown.substr(at);
        if (rest.size() < 2 || rest[0] != '\\') {
            text += shown[at];
        } else if (rest[1] == '\\' || rest[1] == 'n' || rest[1] == 'r') {
            text += rest[1] == 'n' ? '\n' : rest[1] == 'r' ? '\r' : '\\';
            ++at;
        } else if (rest[1] == 'x' && rest.size() >= 4) {
            text += static_cast<char>(std::stoi(std::string(rest.substr(2, 2)), nullptr, 16));
            at += 3;
        } else {
            text += '\\';
        }
    }
    return text;
}

bool isControl(unsigned char byte) {
    return (byte < 0x20 && byte != '\t') || byte == 0x7f;
}

// Random texts from the bytes that matter, long enough to cross the words the plain part
// is scanned in: each entry is one line, reads back to its text, and a text with no
// control byte and no backslash is copied as it is.
TEST(FormatLogEntry, EveryTextIsOneLineThatReadsBackToIt) {
    const std::string alphabet("ab \t\\nrx\n\r\x01\x1f\x7f\x80\xc3\xa9\0", 16);
    std::mt19937 random(20261214);
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 70, ' ');
        for (char& byte : text)
            byte = alphabet[random() % alphabet.size()];
        if (round % 2 == 0) text.erase(std::remove(text.begin(), text.end(), '\\'), text.end());
        const std::string entry = formatLogEntry('>', text, 0);
        const std::string end = platform::textLineEnd;
        ASSERT_EQ(entry.substr(entry.size() - end.size()), end) << round;
        const std::string body =
            entry.substr(9, entry.size() - 9 - end.size());  // after "0.000: > "
        ASSERT_TRUE(std::none_of(body.begin(), body.end(), [](char c) {
            return isControl(static_cast<unsigned char>(c));
        })) << round;
        std::string_view own = text;
        if (own.size() >= 2 && own.substr(own.size() - 2) == "\r\n") {
            own.remove_suffix(2);
        } else if (!own.empty() && own.back() == '\n') {
            own.remove_suffix(1);
        }
        ASSERT_EQ(readBack(body), own) << round;
        const bool plain = std::none_of(own.begin(), own.end(), [](char c) {
            return c == '\\' || isControl(static_cast<unsigned char>(c));
        });
        if (plain) {
            ASSERT_EQ(body, own) << round;
        }
    }
}

// Lines logged in one go give the entries each line would get on its own, whether or not
// some line of the block needs a form.
TEST(FormatLogEntry, LinesInOneGoAreEntriesAsEachLineAlone) {
    const std::string alphabet("ab \t\\nx\x01\x7f\xc3\n\n\n", 13);
    std::mt19937 random(20261215);
    const LogStamp stamp(1234);
    for (int round = 0; round < 5000; ++round) {
        std::string lines(random() % 120, ' ');
        for (char& byte : lines)
            byte = round % 2 == 0 ? "abc \n"[random() % 5] : alphabet[random() % alphabet.size()];
        if (!lines.empty() && lines.back() != '\n') lines += '\n';
        std::string together;
        appendLineEntries(together, stamp, ">}", lines);
        std::string alone;
        for (std::size_t at = 0; at < lines.size();) {
            const std::size_t end = lines.find('\n', at);
            for (char mark : {'>', '}'})
                appendLogEntry(alone, stamp, mark, std::string_view(lines).substr(at, end - at));
            at = end + 1;
        }
        ASSERT_EQ(together, alone) << round;
    }
}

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
    // The inner LF is shown, no longer a line of the file of its own.
    EXPECT_EQ(readFile(name),
              native("old\r\n0.000: - before start$1.234: > hello$1.234: < two\\nlines$"));
}

// The lines of one read share a stamp; it used to be read for every entry.
TEST(Log, ABatchSharesItsStampAndLandsInOneWrite) {
    ScratchFolder dir;
    const std::string name = dir.file("run.log");
    fakeNow = 0;
    Log log(fakeTicks);
    ASSERT_EQ(log.open(name), std::error_code());
    log.startClock();
    LogBatch batch;
    fakeNow = 5;
    log.addLogEntry(batch, clientMark, "a");
    fakeNow = 1007;
    log.addLogEntry(batch, serverMark, "b\nc");
    EXPECT_EQ(readFile(name), "");
    log.writeLogEntry(eventMark, "other thread");
    log.writeBatch(batch);
    EXPECT_TRUE(batch.empty());
    log.flush();
    EXPECT_EQ(readFile(name), native("1.007: - other thread$0.005: > a$0.005: < b\\nc$"));
}

// The clock is read anew where the shared stamp could have gone stale: for the first entry
// after the batch was written, for an event, for a long text, and after many entries.
TEST(Log, ABatchReadsTheClockAnewWhereItsStampCouldGoStale) {
    ScratchFolder dir;
    const std::string name = dir.file("run.log");
    fakeNow = 0;
    Log log(fakeTicks);
    ASSERT_EQ(log.open(name), std::error_code());
    log.startClock();
    LogBatch batch;
    std::string expected;
    const auto add = [&](char mark, const std::string& text, std::uint32_t now,
                         std::uint32_t stamp) {
        fakeNow = now;
        log.addLogEntry(batch, mark, text);
        expected += formatLogEntry(mark, text, stamp);
    };
    add(clientMark, "first", 10, 10);
    add(clientMark, "same read", 11, 10);
    add(eventMark, "an action's event", 12, 12);
    add(clientMark, "after the event", 13, 12);
    add(clientMark, std::string(5000, 'x'), 14, 14);
    log.writeBatch(batch);
    add(serverMark, "next read", 15, 15);
    for (std::uint32_t i = 1; i < 32; ++i)
        add(serverMark, "line " + std::to_string(i), 15 + i, 15);
    add(serverMark, "the 33rd", 50, 50);
    log.writeBatch(batch);
    log.flush();
    EXPECT_EQ(readFile(name), expected);
}

// Lines that pass as they came are logged in one go, as one by one they would be.
TEST(Log, LinesThatPassAsTheyCameGetTheirEntriesInOneGo) {
    ScratchFolder dir;
    const std::string name = dir.file("run.log");
    fakeNow = 0;
    Log log(fakeTicks);
    ASSERT_EQ(log.open(name), std::error_code());
    log.startClock();
    LogBatch batch;
    fakeNow = 7;
    log.addLogEntry(batch, eventMark, "before");
    fakeNow = 8;
    log.addLineEntries(batch, "one\n\ntab\tand \x1b escape\n", "}>");
    log.addLineEntries(batch, "", ">");
    log.writeBatch(batch);
    log.flush();
    std::string expected = formatLogEntry(eventMark, "before", 7);
    for (const char* text : {"one", "", "tab\tand \x1b escape"}) {
        expected += formatLogEntry('}', text, 8);
        expected += formatLogEntry('>', text, 8);
    }
    EXPECT_EQ(readFile(name), expected);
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
        // The inner LF is shown within the entry's one line.
        EXPECT_EQ(line.substr(stamp.size() + 1), " entry " + std::to_string(next[w]++) +
                                                     "\\nsecond line " + std::to_string(w) + rest);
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
    LogBatch batch;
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
