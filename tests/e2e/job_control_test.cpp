#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "busy_loops.h"
#include "terminal_run.h"
#include "varimux_session.h"

namespace e2e {
namespace {

using varimux::testing::BusyLoops;

// The state letter of a process ("T" stopped, "S" sleeping ...), from /proc.
char processState(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

bool becomes(long pid, char state) {
    for (int tries = 0; tries < 1000; ++tries) {
        if (processState(pid) == state) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Gone, not only ended: an orphan is reaped by init, which may take a moment.
bool becomesGone(long pid) {
    for (int tries = 0; tries < 100; ++tries) {
        if (::kill(static_cast<pid_t>(pid), 0) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

long numberAfter(const std::string& text, const std::string& label) {
    std::size_t at = text.find(label);
    return at == std::string::npos ? 0 : std::atol(text.c_str() + at + label.size());
}

// `timeout` signals Varimux and then its whole process group, one moment apart: one request
// to end, which ends the run in order, not the second signal of a person in a hurry.
TEST(JobControl, TimeoutsTwoSignalsAreOneRequest) {
    BusyLoops load;
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Varimux]\nStopGrace := 300\n");
    const std::string command = "cd '" + folder.path().string() + "' && timeout -s TERM 0.2 " +
                                VARIMUX_BINARY + " -l run.log " + testServerCommand("sleeper") +
                                " </dev/null >/dev/null 2>&1";
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const int status = std::system(command.c_str());
        EXPECT_EQ(WEXITSTATUS(status), 124);  // timeout's own, for a command it ended
        const std::string log = folder.read("run.log");
        EXPECT_NE(log.find("Ending the run on SIGTERM"), std::string::npos) << log;
        EXPECT_EQ(log.find("Ending at once"), std::string::npos) << log;
        EXPECT_NE(log.find("Closing log"), std::string::npos) << log;
        std::filesystem::remove(folder.path() / "run.log");
    }
}

// Ctrl+Z stops the server's group, then Varimux, as a shell's job; SIGCONT continues both.
TEST(JobControl, SuspendStopsTheServerAndVarimuxAndContinueGoesOnWithBoth) {
    ScratchFolder folder;
    VarimuxSession varimux(testServerCommand(), folder.path());
    varimux.send("pid\n");
    const std::string started = varimux.waitForOutput("ready\npid=1\n");
    const long server = numberAfter(started, "pid=");
    ASSERT_NE(server, 0);
    const long self = varimux.processId();
    ::kill(static_cast<pid_t>(self), SIGTSTP);
    EXPECT_TRUE(becomes(server, 'T')) << processState(server);
    ::kill(static_cast<pid_t>(self), SIGCONT);
    EXPECT_TRUE(becomes(server, 'S')) << processState(server);
    varimux.send("still here\n");
    EXPECT_EQ(varimux.waitForOutput(started + "got[still here]\n"), started + "got[still here]\n");
    varimux.send("quit\n");
    varimux.finish();
    EXPECT_EQ(varimux.exitCode(), 0);
}

// The server runs without a terminal: one that opens it gets an error at once, where it
// once stopped for good on reading it as a background job of Varimux's terminal.
TEST(JobControl, AServerThatOpensTheTerminalGetsAnErrorNotAHang) {
    ScratchFolder folder;
    TerminalRun varimux("/bin/sh -c \"read x </dev/tty; echo got=$x\"", folder);
    varimux.finish();
    EXPECT_TRUE(WIFEXITED(varimux.waitStatus()));
    EXPECT_EQ(WEXITSTATUS(varimux.waitStatus()), 0);
}

// A signal that comes while a rule's soft stop gives a server its grace turns that stop
// hard: the server that takes no notice of its input's end is ended, not let go to run on
// (it lingers for seconds after the grace).
TEST(JobControl, ASignalDuringARulesStopMakesItHard) {
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Varimux]\nStopGrace := 1000\nCommandLine := " +
                                    asTranslationValue(testServerCommand("deaf")) +
                                    "\n[Client2Server]\nhalt := <stop>\n");
    VarimuxSession varimux("/l run.log", folder.path());
    varimux.send("pid\n");
    const std::string started = varimux.waitForOutput("ready\npid=1\n");
    const long server = numberAfter(started, "pid=");
    ASSERT_NE(server, 0);
    varimux.send("halt\n");
    for (int tries = 0; tries < 3000; ++tries) {
        if (folder.read("run.log").find("Stopping server") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(static_cast<pid_t>(varimux.processId()), SIGTERM);
    varimux.finish();
    EXPECT_EQ(varimux.exitCode(), 128 + SIGTERM);
    EXPECT_TRUE(becomesGone(server));
    EXPECT_EQ(folder.read("run.log").find("Server let go"), std::string::npos);
}

}  // namespace
}  // namespace e2e
