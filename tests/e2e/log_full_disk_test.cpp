#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "varimux_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A file system of 64 KiB of its own, where this user may mount one.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(fs::path at) : at(std::move(at)) {
        fs::create_directory(this->at);
        mounted = ::mount("tmpfs", this->at.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallFileSystem() {
        if (mounted) ::umount2(at.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted = false;
    const fs::path at;
};

// Takes the room left, or as much of it as size asks for.
void fill(const fs::path& file, std::size_t size = SIZE_MAX) {
    std::ofstream out(file, std::ios::binary);
    const std::string block(4096, 'f');
    for (std::size_t written = 0; written < size && out.write(block.data(), block.size()).flush();)
        written += block.size();
}

std::string numberedLines(int first, int count) {
    std::string lines;
    for (int i = first; i < first + count; ++i)
        lines += "line " + std::to_string(i) + "\n";
    return lines;
}

std::string echoed(int first, int count) {
    std::string lines;
    for (int i = first; i < first + count; ++i)
        lines += "got[line " + std::to_string(i) + "]\n";
    return lines;
}

const std::string told =
    "cannot be written (No space left on device); the relay goes on, and the log says how "
    "many entries are missing once it can be written again.";

bool toldSoon(VarimuxSession& varimux) {
    for (int patience = 0; patience < 1000; ++patience) {
        if (varimux.errors().find(told) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Waits for what came before, then sends "sync" and waits for its answer: the server's
// side has then written the entries of the lines before it, so no large write is still to
// come. Gives all the client has received.
std::string settle(VarimuxSession& varimux, const std::string& before) {
    varimux.waitForOutput(before);
    varimux.send("sync\n");
    return varimux.waitForOutput(before + "got[sync]\n");
}

// How many entries the same client input makes where the log has room.
std::size_t entriesWithRoom(const std::string& input) {
    const SessionEnd end = runSession({.options = "/l run.log", .server = "echo", .input = input});
    return markedLogEntries(end.log.value_or(""), "<>-").size();
}

// "Log entries missing: N ..." as N, or -1 when the entry is no such notice.
long missingCount(const std::string& entry) {
    constexpr std::string_view before = "- Log entries missing: ";
    constexpr std::string_view after = " could not be written (No space left on device)";
    if (!entry.starts_with(before) || !entry.ends_with(after)) return -1;
    const std::string count =
        entry.substr(before.size(), entry.size() - before.size() - after.size());
    const bool digits = !count.empty() && std::all_of(count.begin(), count.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; });
    return digits ? std::stol(count) : -1;
}

// As in the report that found it: the log on a full file system used to stop in half an
// entry without a word, and the run ended 0. The relay goes on whole, the failure is told
// once, and the run ends 1; once there is room again, the log counts what it misses.
TEST(LogFullDisk, TheRelayGoesOnTheFailureIsToldOnceAndTheLogCountsWhatItMisses) {
    ScratchFolder folder;
    SmallFileSystem small(folder.path() / "small");
    if (!small.mounted) GTEST_SKIP() << "this user may not mount a file system";
    fill(small.at / "filler", 8192);
    constexpr int count = 20000;
    const std::string input = numberedLines(0, count);
    VarimuxSession varimux("/l " + (small.at / "run.log").string() + " " + testServerCommand(),
                           folder.path());
    varimux.send(input);
    ASSERT_TRUE(toldSoon(varimux)) << varimux.errors();
    const std::string expected = settle(varimux, "ready\n" + echoed(0, count));
    fs::remove(small.at / "filler");
    varimux.send("quit\n");
    EXPECT_EQ(varimux.finish(), expected);
    EXPECT_EQ(varimux.exitCode(), 1);
    const std::string errors = varimux.errors();
    EXPECT_EQ(errors.find("varimux: the log "), 0u) << errors;
    EXPECT_EQ(errors.find(told), errors.rfind(told)) << errors;

    // The entry cut by the failure gets its line end, and the notice a line of its own.
    const std::string log = folder.read("small/run.log");
    const std::size_t at = log.find("- Log entries missing: ");
    ASSERT_NE(at, std::string::npos);
    const std::size_t line = log.rfind('\n', at) + 1;
    const std::string notice = log.substr(line, log.find('\n', at) - line);
    const long missing = missingCount(notice.substr(notice.find(": ") + 2));
    ASSERT_GT(missing, 0) << notice;
    const std::string rest = log.substr(log.find('\n', at) + 1);
    EXPECT_NE(rest.find("> quit\n"), std::string::npos);
    // What landed and what is counted make every entry: the cut one is counted missing and
    // may also stand in the file in part.
    const std::size_t landed =
        static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n')) - 1;
    const std::size_t made = entriesWithRoom(input + "sync\nquit\n");
    EXPECT_GE(landed + static_cast<std::size_t>(missing), made);
    EXPECT_LE(landed + static_cast<std::size_t>(missing), made + 1);
}

// Full from the start, nothing lands until the room comes back: the notice opens the log
// and counts exactly what is missing.
TEST(LogFullDisk, TheCountOfMissingEntriesIsExact) {
    ScratchFolder folder;
    SmallFileSystem small(folder.path() / "small");
    if (!small.mounted) GTEST_SKIP() << "this user may not mount a file system";
    fill(small.at / "filler");
    VarimuxSession varimux("/l " + (small.at / "run.log").string() + " " + testServerCommand(),
                           folder.path());
    varimux.send(numberedLines(0, 500));
    settle(varimux, "ready\n" + echoed(0, 500));
    ASSERT_TRUE(toldSoon(varimux)) << varimux.errors();
    fs::remove(small.at / "filler");
    varimux.send(numberedLines(500, 500) + "quit\n");
    EXPECT_EQ(varimux.finish(), "ready\n" + echoed(0, 500) + "got[sync]\n" + echoed(500, 500));
    EXPECT_EQ(varimux.exitCode(), 1);

    const std::vector<std::string> entries = markedLogEntries(folder.read("small/run.log"), "<>-");
    ASSERT_FALSE(entries.empty());
    const long missing = missingCount(entries.front());
    ASSERT_GT(missing, 0) << entries.front();
    EXPECT_EQ(
        entries.size() - 1 + static_cast<std::size_t>(missing),
        entriesWithRoom(numberedLines(0, 500) + "sync\n" + numberedLines(500, 500) + "quit\n"));
    EXPECT_EQ(entries.back(), "- Closing log");
}

}  // namespace
}  // namespace e2e
