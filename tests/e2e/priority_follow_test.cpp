#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "varimux_session.h"

namespace e2e {
namespace {

// Without a priority word the server follows Varimux: renicing Varimux (its main thread)
// reaches the server within the follow period, and the change is reported once.
TEST(PriorityFollow, TheServerFollowsARenicedVarimux) {
    ScratchFolder folder;
    VarimuxSession varimux("/l run.log " + testServerCommand(), folder.path());
    varimux.waitForOutput("ready\n");
    ASSERT_EQ(::setpriority(PRIO_PROCESS, static_cast<id_t>(varimux.processId()), 10), 0);
    const std::string report = "Priority class set to 16384";
    std::vector<std::string> events;
    for (int tries = 0; tries < 3000; ++tries) {
        events = logEntries(folder.read("run.log"), '-');
        if (std::find(events.begin(), events.end(), report) != events.end()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    varimux.send("priority\nquit\n");
    EXPECT_EQ(varimux.finish(), "ready\nclass=16384\n");
    events = logEntries(folder.read("run.log"), '-');
    EXPECT_EQ(std::count(events.begin(), events.end(), report), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "Thread priority set to normal"), 1);
}

}  // namespace
}  // namespace e2e
