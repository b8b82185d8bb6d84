#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "test_client.h"
#include "varimux_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::string>;
using varimux::testing::TestClient;

// Address and thread sanitizers reserve more address space than any limit below leaves, and
// their checks read memory through descriptors of their own: without them they report
// objects they cannot read as broken.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitizedBuild = true;
#else
constexpr bool sanitizedBuild = false;
#endif

// Descriptors 3 and 4 open and inheritable while it lives, as ctest leaves them in every
// test it runs, whatever runs this one; what held them before is put back after.
class RunnersDescriptors {
  public:
    RunnersDescriptors() {
        for (Held& held : descriptors) {
            held.saved = ::fcntl(held.number, F_DUPFD_CLOEXEC, 10);
            held.flags = held.saved >= 0 ? ::fcntl(held.number, F_GETFD) : 0;
            const int opened = ::open("/dev/null", O_RDONLY);
            if (opened != held.number) {
                ::dup2(opened, held.number);
                ::close(opened);
            }
        }
    }
    ~RunnersDescriptors() {
        for (const Held& held : descriptors) {
            if (held.saved < 0) {
                ::close(held.number);
                continue;
            }
            ::dup3(held.saved, held.number, (held.flags & FD_CLOEXEC) != 0 ? O_CLOEXEC : 0);
            ::close(held.saved);
        }
    }
    RunnersDescriptors(const RunnersDescriptors&) = delete;
    RunnersDescriptors& operator=(const RunnersDescriptors&) = delete;

  private:
    struct Held {
        int number;
        int saved = -1;
        int flags = 0;
    };
    Held descriptors[2] = {{3}, {4}};
};

// `printf 'a\n' | prlimit <limit> varimux cat`, over a range of limits: each run either
// relays the line as it would with room to spare, or says why it cannot ("varimux: " and
// the system's reason) and fails, within moments; none hangs, and none aborts (134).
void expectEveryLimitWorksOrIsTold(const std::string& option, const std::vector<long>& limits) {
    if (!fs::exists("/usr/bin/prlimit")) GTEST_SKIP() << "limits are set with prlimit";
    if (sanitizedBuild) GTEST_SKIP() << "a sanitizer needs the space and the descriptors";
    ScratchFolder folder;
    for (long limit : limits) {
        SCOPED_TRACE(option + "=" + std::to_string(limit));
        TestClient client(
            {"/usr/bin/prlimit", option + "=" + std::to_string(limit), VARIMUX_BINARY, "cat"},
            folder.path());
        client.send("a\n");
        client.closeInput();
        const int status = client.finish(std::chrono::seconds(20));
        const std::string errors = client.errors();
        ASSERT_NE(status, -1) << "still running: " << errors;
        if (status == 0) {
            EXPECT_EQ(client.output(), "a\n");
            EXPECT_EQ(errors, "");
            continue;
        }
        EXPECT_NE(status, 134) << errors;
        EXPECT_EQ(errors.substr(0, 9), "varimux: ") << errors;
        EXPECT_EQ(errors.substr(errors.size() - std::min<std::size_t>(errors.size(), 1)), "\n");
    }
}

// A wake-up pipe that could not be made once left the run waiting for ever. The runner's
// own descriptors must not count against the limit: under ctest, which leaves 3 and 4 open,
// they once reached Varimux through the test's start of it, and the lowest limits found
// no descriptor free.
TEST(Startup, TooFewFreeDescriptorsAreToldNeverAHang) {
    RunnersDescriptors asUnderCtest;
    std::vector<long> limits;
    for (long limit = 5; limit <= 20; ++limit)
        limits.push_back(limit);
    expectEveryLimitWorksOrIsTold("--nofile", limits);
}

// A thread that could not be made once ended the run in std::terminate.
TEST(Startup, TooLittleMemoryIsToldNeverAnAbort) {
    std::vector<long> limits;
    for (long megabytes : {4, 6, 10, 16, 20, 25, 30, 35, 40, 64})
        limits.push_back(megabytes * 1000 * 1000);
    expectEveryLimitWorksOrIsTold("--as", limits);
}

// Varimux's words run under a shell that first sets the file size limit to blocks of 512
// bytes (the unit of the system's shell).
std::vector<std::string> underFileSizeLimit(int blocks, const std::vector<std::string>& words) {
    std::vector<std::string> all{"/bin/sh", "-c",
                                 "ulimit -f " + std::to_string(blocks) + " && exec \"$0\" \"$@\"",
                                 VARIMUX_BINARY};
    all.insert(all.end(), words.begin(), words.end());
    return all;
}

std::string numbers(int count) {
    std::string lines;
    for (int i = 1; i <= count; ++i)
        lines += std::to_string(i) + "\n";
    return lines;
}

// `(seq 300) | (ulimit -f 2; varimux -l fs.log -- cat)` once ended by SIGXFSZ, with none of
// the lines relayed and the server left running. The log's file is full as a full disk's
// is: told once, the relay whole, the run's status 1.
TEST(FileSizeLimit, ALogPastItIsToldOnceAndTheRelayGoesOn) {
    ScratchFolder folder;
    TestClient client(underFileSizeLimit(2, {"/l", "fs.log", "--", "cat"}), folder.path());
    const std::string lines = numbers(300);
    client.send(lines);
    client.closeInput();
    EXPECT_EQ(client.finish(std::chrono::seconds(20)), 1);
    EXPECT_EQ(client.output(), lines);
    EXPECT_EQ(client.errors(),
              "varimux: the log fs.log cannot be written (File too large); the relay goes on, "
              "and the log says how many entries are missing once it can be written again.\n");
    EXPECT_EQ(fs::file_size(folder.path() / "fs.log"), 1024u);
}

// A copy past the limit once ended the run the same way, and a copy that fails there
// leaves no half file that would pass for the copy: the part written is removed, in place
// of a new file and of the old one it replaces alike, and the log says so.
TEST(FileSizeLimit, ACopyPastItLeavesNoHalfCopyAndTheLogSaysSo) {
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "over an old copy" : "a new copy");
        ScratchFolder folder;
        folder.write("big.txt", std::string(8192, 'b') + "\n");
        folder.write("Varimux.ini", "[Client2Server]\nbackup := <copy> copy.txt big.txt\n");
        if (existed) folder.write("copy.txt", "old\n");
        TestClient client(underFileSizeLimit(8, {"/l", "run.log", "cat"}), folder.path());
        client.send("backup\nhello\n");
        client.closeInput();
        EXPECT_EQ(client.finish(std::chrono::seconds(20)), 0);
        EXPECT_EQ(client.output(), "hello\n");
        EXPECT_EQ(client.errors(), "");
        EXPECT_FALSE(fs::exists(folder.path() / "copy.txt"));
        const Entries events = logEntries(folder.read("run.log"), '-');
        EXPECT_NE(std::find(events.begin(), events.end(),
                            "Error copying file: File too large; the partial copy copy.txt was "
                            "removed"),
                  events.end())
            << ::testing::PrintToString(events);
    }
}

}  // namespace
}  // namespace e2e
