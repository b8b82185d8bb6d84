// --show --follow beside a run that is still going, as someone watching a GUI and its
// engine talk would use it.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "test_client.h"
#include "varimux_session.h"

namespace e2e {
namespace {

using varimux::testing::TestClient;

constexpr auto patience = std::chrono::seconds(30);

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// Each entry shows while the run goes on; a run appended to the log shows under a heading
// of its own; the page goes on until it is interrupted.
TEST(ShowFollow, ShowsEachEntryAsTheRunWritesIt) {
    ScratchFolder folder;
    VarimuxSession first("-l run.log " + testServerCommand("echo"), folder.path());
    first.waitForOutput("ready\n");
    TestClient page({VARIMUX_BINARY, "--show", "--follow", "run.log"}, folder.path());
    const auto shows = [&page](const std::string& part, std::size_t times = 1) {
        const std::string shown = page.waitForOutput(
            [&](const std::string& out) { return count(out, part) >= times; }, patience);
        return count(shown, part) >= times;
    };
    EXPECT_TRUE(shows("| < ready\n"));
    for (const std::string line : {"hello", "again"}) {
        first.send(line + "\n");
        EXPECT_TRUE(shows("  > " + line + " ")) << line;
        EXPECT_TRUE(shows("| < got[" + line + "]\n")) << line;
    }
    first.closeInput();
    first.finish();
    EXPECT_TRUE(shows("- Closing log\n"));

    VarimuxSession second("-l run.log " + testServerCommand("echo"), folder.path());
    second.waitForOutput("ready\n");
    EXPECT_TRUE(shows("     time   answer  client", 2));
    EXPECT_TRUE(shows("| < ready\n", 2));
    second.closeInput();
    second.finish();
    EXPECT_TRUE(shows("- Closing log\n", 2));

    ASSERT_EQ(::kill(static_cast<pid_t>(page.processId()), SIGINT), 0);
    EXPECT_EQ(page.finish(patience), 128 + SIGINT);
    EXPECT_EQ(page.errors(), "");
}

}  // namespace
}  // namespace e2e
