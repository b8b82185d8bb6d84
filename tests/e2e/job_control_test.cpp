#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "busy_loops.h"
#include "terminal_run.h"
#include "test_client.h"
#include "varimux_session.h"

namespace e2e {
namespace {

using varimux::testing::BusyLoops;
using varimux::testing::TestClient;

// The fields of a process's /proc stat after its name: the state letter ("T" stopped, "S"
// sleeping ...), then its parent's id.
std::string statAfterName(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? "?" : text.substr(close + 2);
}

char processState(long pid) {
    return statAfterName(pid)[0];
}

long parentOf(long pid) {
    return std::atol(statAfterName(pid).c_str() + 2);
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

constexpr auto patience = std::chrono::seconds(30);

// Varimux as a shell with job control runs it: a job, a process group of its own in the
// shell's session, which a stop stops (the test's own session would make the group an
// orphan, where the system drops every stop but SIGSTOP).
class Job {
  public:
    explicit Job(const ScratchFolder& folder)
        : client({"/bin/sh", "-c", "\"$0\" --server job \"$@\"; exit $?", testServerProgram(),
                  VARIMUX_BINARY, testServerCommand()},
                 folder.path()) {
        client.send("pid\n");
        started = client.waitForOutput(
            [](const std::string& output) {
                return output.find("pid=") != std::string::npos && output.back() == '\n';
            },
            patience);
        server = numberAfter(started, "pid=");
        varimux = parentOf(server);
    }
    ~Job() {
        client.closeInput();
        client.finish(patience);
    }

    // Sends a line and waits for the server's answer, which both have to be running for.
    bool answers(const std::string& line) {
        const std::string expected = "got[" + line + "]\n";
        client.send(line + "\n");
        const std::string output = client.waitForOutput(
            [&expected](const std::string& so) {
                return so.size() >= expected.size() &&
                       so.compare(so.size() - expected.size(), expected.size(), expected) == 0;
            },
            patience);
        return output.ends_with(expected);
    }

    TestClient client;
    std::string started;
    long server = 0;
    long varimux = 0;
};

// `timeout` signals Varimux and then its whole process group, one moment apart: one request
// to end, which ends the run in order, not the second signal of a person in a hurry. An
// alarm to timeout is its time running out; sent once Varimux's server runs, the run is
// under way however slowly the build under test starts.
TEST(JobControl, TimeoutsTwoSignalsAreOneRequest) {
    BusyLoops load;
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Varimux]\nStopGrace := 300\n");
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        {
            TestClient timeout({"/bin/sh", "-c", "exec timeout -s TERM 600 \"$@\"", "sh",
                                VARIMUX_BINARY, "-l", "run.log", testServerCommand("sleeper")},
                               folder.path());
            timeout.waitForOutput([](const std::string& output) { return !output.empty(); },
                                  patience);
            ::kill(static_cast<pid_t>(timeout.processId()), SIGALRM);
            EXPECT_EQ(timeout.finish(patience), 124);  // timeout's own, for a command it ended
        }
        const std::string log = folder.read("run.log");
        EXPECT_NE(log.find("Ending the run on SIGTERM"), std::string::npos) << log;
        EXPECT_EQ(log.find("Ending at once"), std::string::npos) << log;
        EXPECT_NE(log.find("Closing log"), std::string::npos) << log;
        std::filesystem::remove(folder.path() / "run.log");
    }
}

// Ctrl+Z, and a background job's read or write of its terminal, stop the server's group
// with Varimux, as a shell's job; SIGCONT continues both.
TEST(JobControl, EveryStopStopsTheServerWithVarimuxAndContinueGoesOnWithBoth) {
    for (int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        SCOPED_TRACE(::strsignal(stop));
        ScratchFolder folder;
        Job job(folder);
        ASSERT_NE(job.server, 0) << job.started;
        ::kill(static_cast<pid_t>(job.varimux), stop);
        EXPECT_TRUE(becomes(job.server, 'T')) << processState(job.server);
        EXPECT_TRUE(becomes(job.varimux, 'T')) << processState(job.varimux);
        ::kill(static_cast<pid_t>(job.varimux), SIGCONT);
        EXPECT_TRUE(job.answers("still here"));
    }
}

// After Ctrl+Z and bg, the job's read of its terminal stops it, server and all, as it stops
// any job of the shell; brought to the foreground, it reads the line it stopped for.
TEST(JobControl, AReadOfTheTerminalInTheBackgroundStopsTheWholeJobUntilItIsInFront) {
    ScratchFolder folder;
    int master = -1, terminal = -1;
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    termios raw;
    ::tcgetattr(terminal, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(terminal, TCSANOW, &raw);
    int output[2], report[2], order[2];
    ASSERT_EQ(::pipe(output), 0);
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(order), 0);
    std::vector<std::string> words = varimux::splitArguments(testServerCommand());
    words.insert(words.begin(), VARIMUX_BINARY);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string place = folder.path().string();

    // The shell: leads the terminal's session, starts Varimux as a job in the background and,
    // when told, brings it to the foreground and continues it.
    const pid_t shell = ::fork();
    if (shell == 0) {
        ::setsid();
        ::ioctl(terminal, TIOCSCTTY, 0);
        const pid_t job = ::fork();
        if (job == 0) {
            ::setpgid(0, 0);
            ::dup2(terminal, 0);
            ::dup2(output[1], 1);
            if (::chdir(place.c_str()) != 0) ::_exit(126);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::setpgid(job, job);
        if (::write(report[1], &job, sizeof job) != sizeof job) ::_exit(125);
        char go;
        if (::read(order[0], &go, 1) != 1) ::_exit(125);
        ::signal(SIGTTOU, SIG_IGN);
        ::tcsetpgrp(terminal, job);
        ::kill(-job, SIGCONT);
        int status = 0;
        ::waitpid(job, &status, 0);
        ::_exit(0);
    }
    ::close(terminal);
    ::close(output[1]);
    pid_t varimux = 0;
    ASSERT_EQ(::read(report[0], &varimux, sizeof varimux), static_cast<ssize_t>(sizeof varimux));
    long server = 0;
    for (int tries = 0; tries < 3000 && server == 0; ++tries) {
        std::ifstream children("/proc/" + std::to_string(varimux) + "/task/" +
                               std::to_string(varimux) + "/children");
        if (!(children >> server)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(server, 0);

    ASSERT_EQ(::write(master, "hello\n", 6), 6);
    EXPECT_TRUE(becomes(varimux, 'T')) << processState(varimux);
    EXPECT_TRUE(becomes(server, 'T')) << processState(server);
    ASSERT_EQ(::write(order[1], "g", 1), 1);
    std::string got;
    char buffer[256];
    for (ssize_t size; got.find("]\n") == std::string::npos &&
                       (size = ::read(output[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<std::size_t>(size));
    EXPECT_EQ(got, "ready\ngot[hello]\n");

    ::kill(varimux, SIGTERM);
    int status = 0;
    ::waitpid(shell, &status, 0);
    for (int descriptor : {master, output[0], report[0], report[1], order[0], order[1]})
        ::close(descriptor);
}

// A continuation right behind the stop, as a script or a debugger sends them, is never
// lost: Varimux and its server run on, every time, however the threads are scheduled.
TEST(JobControl, AStopAndAContinueBackToBackLeaveBothRunning) {
    BusyLoops load;
    ScratchFolder folder;
    Job job(folder);
    ASSERT_NE(job.server, 0) << job.started;
    for (int round = 0; round < 100; ++round) {
        ::kill(static_cast<pid_t>(job.varimux), SIGTSTP);
        ::kill(static_cast<pid_t>(job.varimux), SIGCONT);
        ASSERT_TRUE(job.answers(std::to_string(round)))
            << "round " << round << ": Varimux " << processState(job.varimux) << ", server "
            << processState(job.server);
    }
}

// In an orphaned process group the system stops no program by Ctrl+Z: Varimux stops
// nothing either, and lines go on (the server alone was once frozen).
TEST(JobControl, InAnOrphanedGroupAStopStopsNothing) {
    ScratchFolder folder;
    VarimuxSession varimux(testServerCommand(), folder.path());
    varimux.send("pid\n");
    const std::string started = varimux.waitForOutput("ready\npid=1\n");
    const long server = numberAfter(started, "pid=");
    ASSERT_NE(server, 0);
    ::kill(static_cast<pid_t>(varimux.processId()), SIGTSTP);
    varimux.send("still here\n");
    EXPECT_EQ(varimux.waitForOutput(started + "got[still here]\n"), started + "got[still here]\n");
    EXPECT_NE(processState(server), 'T');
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

// Ctrl+C ends the server by its signal, and Varimux then ends by the same signal, so a
// shell's loop stops and a parent sees the signal, as with the server run directly.
TEST(JobControl, CtrlCThatEndsTheServerEndsVarimuxByIt) {
    ScratchFolder folder;
    TerminalRun varimux(testServerCommand("sleeper"), folder, {.signalKeys = true});
    varimux.expect("ready\n");
    varimux.type("\x03");
    varimux.finish();
    EXPECT_TRUE(WIFSIGNALED(varimux.waitStatus())) << varimux.waitStatus();
    EXPECT_EQ(WTERMSIG(varimux.waitStatus()), SIGINT);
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
