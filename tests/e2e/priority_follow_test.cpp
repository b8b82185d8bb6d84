#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "varimux_session.h"

namespace e2e {
namespace {

using Entries = std::vector<std::string>;

// Waits until the log of the run in folder holds the event; gives all events then.
Entries waitForEvent(const ScratchFolder& folder, const std::string& event) {
    Entries events;
    for (int tries = 0; tries < 3000; ++tries) {
        events = logEntries(folder.read("run.log"), '-');
        if (std::find(events.begin(), events.end(), event) != events.end()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return events;
}

void renice(std::uint32_t pid, int nice) {
    ASSERT_EQ(::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), nice), 0);
}

// Without a priority word the server follows Varimux: renicing Varimux (its main thread)
// reaches the server within the follow period, here the default one, and the change is
// reported once. On Linux the class is named in words (the log once said 16384).
TEST(PriorityFollow, TheServerFollowsARenicedVarimux) {
    ScratchFolder folder;
    VarimuxSession varimux("/l run.log " + testServerCommand(), folder.path());
    varimux.waitForOutput("ready\n");
    renice(varimux.processId(), 10);
    const std::string report = "Priority class set to below normal";
    waitForEvent(folder, report);
    varimux.send("priority\nquit\n");
    EXPECT_EQ(varimux.finish(), "ready\nclass=below normal\n");
    Entries events = logEntries(folder.read("run.log"), '-');
    EXPECT_EQ(std::count(events.begin(), events.end(), report), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "Thread priority set to normal"), 1);
}

// A class change keeps the server's thread at its distance from the class: Varimux at
// nice 3 and then 13 has its server at 3 and then 13 (it was once left at 10).
TEST(PriorityFollow, AClassChangeKeepsTheThreadsOffset) {
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Varimux]\nFollowPeriod := 20\n");
    VarimuxSession varimux("/l run.log " + testServerCommand(), folder.path());
    varimux.send("pid\n");
    std::string output = varimux.waitForOutput("ready\npid=1\n");
    pid_t server = std::atoi(output.c_str() + output.find("pid=") + 4);
    ASSERT_GT(server, 0);
    renice(varimux.processId(), 3);
    waitForEvent(folder, "Thread priority set to -3");
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(server)), 3);
    renice(varimux.processId(), 13);
    waitForEvent(folder, "Priority class set to below normal");
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(server)), 13);
    varimux.send("quit\n");
    varimux.finish();
}

// A priority the system refuses is logged as refused, with its reason, never as set. As
// root the run goes through setpriv without the right to raise priorities.
TEST(PriorityFollow, ARefusedPriorityIsLoggedAsRefused) {
    const char* setpriv = "/usr/bin/setpriv";
    if (::geteuid() == 0 && !std::filesystem::exists(setpriv))
        GTEST_SKIP() << "as root, only setpriv can take the right to raise priorities";
    ScratchFolder folder;
    Entries words = {VARIMUX_BINARY,      "/l",       "run.log", "/p", "high",
                     testServerProgram(), "--server", "echo"};
    if (::geteuid() == 0) words.insert(words.begin(), {setpriv, "--bounding-set=-sys_nice"});
    varimux::testing::TestClient varimux(words, folder.path());
    varimux.send("quit\n");
    EXPECT_EQ(varimux.finish(std::chrono::seconds(60)), 0);
    Entries events = logEntries(folder.read("run.log"), '-');
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(Entries(events.begin() + 1, events.begin() + 3),
              (Entries{"Priority class not set to high: Permission denied",
                       "Thread priority not set to normal: Permission denied"}));
}

}  // namespace
}  // namespace e2e
