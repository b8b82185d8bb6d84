#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "busy_loops.h"
#include "platform/child_process.h"
#include "varimux_session.h"

namespace e2e {
namespace {

using Entries = std::vector<std::string>;
using varimux::testing::BusyLoops;

void signalVarimux(const VarimuxSession& varimux, int signal) {
    ::kill(static_cast<pid_t>(varimux.processId()), signal);
}

TEST(ControlSignals, CtrlCAndBreakReachTheServerWhileVarimuxGoesOn) {
    ScratchFolder folder;
    VarimuxSession varimux("/d 1 /l run.log " + testServerCommand("signals"), folder.path());
    std::string expected = "ready\n";
    varimux.waitForOutput(expected);
    signalVarimux(varimux, SIGINT);
    expected += "signal INT\n";
    varimux.waitForOutput(expected);
    signalVarimux(varimux, SIGQUIT);
    expected += "signal QUIT\n";
    varimux.waitForOutput(expected);
    varimux.send("still here\n");
    expected += "got[still here]\n";
    EXPECT_EQ(varimux.waitForOutput(expected), expected);

    // A request to end is shown and logged, and reaches the server's group at once; the run
    // then ends in order (it once ended Varimux at once, which left the server running), with
    // the signal's exit status.
    signalVarimux(varimux, SIGTERM);
    EXPECT_EQ(varimux.finish(), expected);
    EXPECT_EQ(varimux.exitCode(), 128 + SIGTERM);
    Entries events = logEntries(folder.read("run.log"), '-');
    // The signals are named as their users know them.
    EXPECT_EQ(Entries(events.begin() + 3, events.end()),
              (Entries{"Control signal SIGINT", "Control signal SIGQUIT", "Control signal SIGTERM",
                       "Ending the run on SIGTERM", "Stopping server (hard)",
                       "Server ended: killed by SIGTERM", "Closing log"}));
}

bool processGone(long pid) {
    // An orphan is reaped by init, which may take a moment.
    for (int tries = 0; tries < 1000; ++tries) {
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

long numberAfter(const std::string& text, const std::string& label) {
    std::size_t at = text.find(label);
    return at == std::string::npos ? 0 : std::atol(text.c_str() + at + label.size());
}

// The server leaves a process of its own in its group, which keeps no pipe of the
// server's, and reports both ids before it becomes the echoing test server.
std::string serverWithAChild() {
    return "/bin/sh -c \"sleep 31 >/dev/null 2>&1 & echo child $!; echo server $$; exec " +
           testServerCommand() + "\"";
}

TEST(ControlSignals, TermAndHangUpEndTheRunInOrder) {
    for (int signal : {SIGTERM, SIGHUP}) {
        for (bool hard : {false, true}) {
            SCOPED_TRACE(std::to_string(signal) + (hard ? " hard" : " soft"));
            ScratchFolder folder;
            folder.write("Varimux.ini", std::string("[Varimux]\nTerminateHard := ") +
                                            (hard ? "on" : "off") +
                                            "\nCommandLine := " + serverWithAChild() + "\n");
            VarimuxSession varimux("/l run.log", folder.path());
            std::string started;
            for (std::string expected = "ready\n"; started.find("ready\n") == std::string::npos;
                 expected += "\n")
                started = varimux.waitForOutput(expected);
            long child = numberAfter(started, "child ");
            long server = numberAfter(started, "server ");
            ASSERT_NE(child, 0) << started;
            ASSERT_NE(server, 0);
            signalVarimux(varimux, signal);
            varimux.finish();
            EXPECT_EQ(varimux.exitCode(), 128 + signal);
            Entries events = logEntries(folder.read("run.log"), '-');
            EXPECT_EQ(Entries(events.end() - 3, events.end()),
                      (Entries{"Stopping server (hard)",
                               "Server ended: killed by " + varimux::platform::signalName(signal),
                               "Closing log"}));
            // The signal reached the server's group, as it would have in the shell's;
            // whoever signals Varimux means the whole run, so the rest of its group ends
            // too, hard stop or not (a soft one once left it running).
            EXPECT_TRUE(processGone(server));
            EXPECT_TRUE(processGone(child));
        }
    }
}

// The handler's thread ends before what it uses goes away (a sanitizer build shows it).
TEST(ControlSignals, AStormOfSignalsAtTheEndOfTheRunChangesNothing) {
    ScratchFolder folder;
    VarimuxSession varimux("/d 1 /l run.log " + testServerCommand("signals"), folder.path());
    varimux.waitForOutput("ready\n");
    // Long enough to cover the end of the run; Varimux, once ended, stays unreaped (and
    // its id its own) until finish.
    const pid_t pid = static_cast<pid_t>(varimux.processId());
    std::thread storm([pid] {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < end)
            ::kill(pid, SIGINT);
    });
    varimux.send("a\n");
    varimux.closeInput();
    storm.join();
    varimux.finish();
    EXPECT_EQ(varimux.exitCode(), 0);
}

// Ctrl+C passed on is logged whenever it happens, as the log's other events are (it was
// once logged only when debugging).
TEST(ControlSignals, CtrlCPassedOnIsLoggedWithoutDebuggingToo) {
    ScratchFolder folder;
    VarimuxSession varimux("/l run.log " + testServerCommand("signals"), folder.path());
    varimux.waitForOutput("ready\n");
    signalVarimux(varimux, SIGINT);
    varimux.waitForOutput("ready\nsignal INT\n");
    varimux.send("quit\n");
    EXPECT_EQ(varimux.finish(), "ready\nsignal INT\n");
    const Entries events = logEntries(folder.read("run.log"), '-');
    EXPECT_EQ(std::count(events.begin(), events.end(), "Control signal SIGINT"), 1);
}

// Ctrl+C not passed on ends the run, and the server with it (it was once left running).
TEST(ControlSignals, OptionCLeavesCtrlCToItsDefault) {
    ScratchFolder folder;
    VarimuxSession varimux("/c /d 1 " + testServerCommand("signals"), folder.path());
    varimux.send("pid\n");
    const std::string started = varimux.waitForOutput("ready\npid=1\n");
    const long server = numberAfter(started, "pid=");
    ASSERT_NE(server, 0);
    signalVarimux(varimux, SIGINT);
    EXPECT_EQ(varimux.finish(), started);
    EXPECT_EQ(varimux.exitCode(), 128 + SIGINT);
    EXPECT_TRUE(processGone(server));
}

// A server that takes no notice of its end of input, nor of the signal, gets the grace,
// then its group is ended; a second signal ends it and Varimux at once. Either way none is
// left running.
TEST(ControlSignals, ASignalEndsEvenAServerThatIgnoresItsEndOfInput) {
    for (int signals : {1, 2}) {
        SCOPED_TRACE(std::to_string(signals) + " signals");
        ScratchFolder folder;
        // The second signal must land inside the first one's grace, however slow the machine:
        // with two, the grace outlasts any run, and only the second signal can end it soon.
        folder.write("Varimux.ini", std::string("[Varimux]\nStopGrace := ") +
                                        (signals == 1 ? "300" : "600000") + "\n");
        VarimuxSession varimux(
            {"/l", "run.log", "/bin/sh", "-c", "trap '' TERM; exec " + testServerCommand("deaf")},
            folder.path());
        varimux.send("pid\n");
        const std::string started = varimux.waitForOutput("ready\npid=1\n");
        const long server = numberAfter(started, "pid=");
        ASSERT_NE(server, 0);
        for (int i = 0; i < signals; ++i) {
            signalVarimux(varimux, SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(varimux.finish(), started);
        EXPECT_EQ(varimux.exitCode(), 128 + SIGTERM);
        EXPECT_TRUE(processGone(server));
        EXPECT_NE(varimux.errors().find("varimux: "), std::string::npos);
        EXPECT_NE(folder.read("run.log").find(signals == 1 ? "Closing log" : "Ending at once"),
                  std::string::npos);
    }
}

// A signal that ends the run reaches the server's group at once, as in the shell's group
// it would: the run is over as soon as the server is (it once waited out the whole grace
// before the group heard of it, as `timeout 1 varimux sleep 100` took the grace's 5 s).
TEST(ControlSignals, ASignalThatEndsTheRunReachesTheServerAtOnce) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(varimux::platform::signalName(signal));
        ScratchFolder folder;
        // Longer than the session waits for Varimux's end.
        folder.write("Varimux.ini", "[Varimux]\nStopGrace := 600000\n");
        VarimuxSession varimux("/l run.log " + testServerCommand("sleeper"), folder.path());
        varimux.waitForOutput("ready\n");
        signalVarimux(varimux, signal);
        varimux.finish();
        EXPECT_EQ(varimux.exitCode(), 128 + signal);
        EXPECT_NE(folder.read("run.log").find("Server ended: killed by " +
                                              varimux::platform::signalName(signal)),
                  std::string::npos);
    }
}

// A server that takes no notice of the end of its input, nor of the signals that end a run,
// and leaves a child of its own: a signal in the midst of a burst of restarts starts no
// server after it, and ends every server the run started with its group (the last one and
// its child were once left running, started after the log had closed).
TEST(ControlSignals, ASignalDuringABurstOfRestartsLeavesNoServerRunning) {
    BusyLoops load;
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ScratchFolder folder;
        const std::string server =
            "/bin/sh -c \"trap '' TERM HUP INT; sleep 1000 >/dev/null 2>&1 & echo child $!; "
            "exec sleep 1000\"";
        folder.write("Varimux.ini",
                     "[Varimux]\nStopGrace := 10\nTerminateHard := on\n"
                     "CommandLine := " +
                         asTranslationValue(server) +
                         "\n[Client2Server]\nrestart := <stop>\\n<start>\n");
        VarimuxSession varimux("/l run.log", folder.path());
        varimux.waitForOutput("child 1\n");
        std::string restarts;
        for (int i = 0; i < 200; ++i)
            restarts += "restart\n";
        varimux.send(restarts);
        signalVarimux(varimux, SIGTERM);
        const std::string output = varimux.finish();
        EXPECT_EQ(varimux.exitCode(), 128 + SIGTERM);
        EXPECT_EQ(varimux.errors().find("did not end"), std::string::npos) << varimux.errors();
        const std::string log = folder.read("run.log");
        EXPECT_EQ(log.find("Starting server", log.find("Closing log")), std::string::npos);
        for (std::size_t at = output.find("child "); at != std::string::npos;
             at = output.find("child ", at + 1)) {
            const long child = std::atol(output.c_str() + at + 6);
            EXPECT_TRUE(processGone(child)) << child;
        }
    }
}

// A server let go after a rule's stop runs on outside the run: the user is told which, and
// how to end it (it was once told only in the log).
TEST(ControlSignals, AServerLetGoIsToldOnStandardError) {
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Varimux]\nStopGrace := 100\nCommandLine := " +
                                    asTranslationValue(testServerCommand("deaf")) +
                                    "\n[Client2Server]\nhalt := <stop>\n");
    VarimuxSession varimux("", folder.path());
    varimux.send("pid\n");
    const std::string started = varimux.waitForOutput("ready\npid=1\n");
    const long server = numberAfter(started, "pid=");
    ASSERT_NE(server, 0);
    varimux.send("halt\n");
    varimux.closeInput();
    varimux.finish();
    const std::string told = "varimux: the server (process " + std::to_string(server) + ")";
    EXPECT_NE(varimux.errors().find(told), std::string::npos) << varimux.errors();
    EXPECT_NE(varimux.errors().find("TerminateHard"), std::string::npos) << varimux.errors();
    ::kill(static_cast<pid_t>(server), SIGKILL);
}

}  // namespace
}  // namespace e2e
