#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "busy_loops.h"
#include "platform/handle.h"
#include "platform/process.h"
#include "varimux_session.h"

namespace e2e {
namespace {

using Entries = std::vector<std::string>;

bool installed(const std::string& program) {
    return !varimux::platform::locateProgram(program).empty();
}

// Programs that hold their output back on a pipe until their input ends, and answer each
// line at once on a terminal.
struct Buffering {
    const char* program;
    std::vector<std::string> words;
    std::string answer;  // to "hello there"
};

TEST(Pty, ProgramsThatBufferOnAPipeAnswerEachLineWhileTheInputIsOpen) {
    const Buffering programs[] = {
        // The environment may ask Python not to buffer; the terminal alone must do it here.
        {"python3",
         {"env", "-u", "PYTHONUNBUFFERED", "python3", "-c",
          "import sys\nfor line in sys.stdin:\n    sys.stdout.write(line.upper())\n"},
         "HELLO THERE\n"},
        {"awk", {"awk", "{ print toupper($0) }"}, "HELLO THERE\n"},
        {"grep", {"grep", "--color=never", "there"}, "hello there\n"},
        {"sed", {"sed", "s/h/j/g"}, "jello tjere\n"},
        {"tr", {"tr", "a-z", "A-Z"}, "HELLO THERE\n"},
        {"perl", {"perl", "-pe", "s/e/E/g"}, "hEllo thErE\n"},
    };
    for (const Buffering& buffering : programs) {
        SCOPED_TRACE(buffering.program);
        if (!installed(buffering.program)) continue;
        ScratchFolder folder;
        std::vector<std::string> arguments = {"--pty", "--"};
        arguments.insert(arguments.end(), buffering.words.begin(), buffering.words.end());
        VarimuxSession varimux(arguments, folder.path());
        // No echo of the line, no CR before the LF: the answer alone, before the end.
        varimux.send("hello there\n");
        EXPECT_EQ(varimux.waitForOutput(buffering.answer), buffering.answer);
        varimux.closeInput();
        EXPECT_EQ(varimux.finish(), buffering.answer) << varimux.errors();
        EXPECT_EQ(varimux.exitCode(), 0);
    }
}

TEST(Pty, TheEndOfInputReachesTheServerAndItsStatusTheRun) {
    ScratchFolder folder;
    const SessionEnd counted = runSession(
        {.options = "--pty", .words = {"wc", "-l"}, .input = "a\nb\nc\n", .closesInput = true},
        folder);
    EXPECT_EQ(counted.output, "3\n") << counted.errors;
    EXPECT_EQ(counted.status, 0);

    // A last line without its LF is read at once too, and the end after it.
    const SessionEnd failed = runSession({.options = "--pty",
                                          .words = {"sh", "-c", "cat; echo end; exit 7"},
                                          .input = "one\ntwo",
                                          .closesInput = true},
                                         folder);
    EXPECT_EQ(failed.output, "one\ntwo\nend\n") << failed.errors;
    EXPECT_EQ(failed.status, 7);
}

// The end of input comes in its place among the bytes, so it reaches a server whether it
// is reading, busy, or not yet started when the end comes.
TEST(Pty, TheEndOfInputIsNeverLostBesideBusyLoops) {
    varimux::testing::BusyLoops load;
    ScratchFolder folder;
    for (int run = 0; run < 30; ++run) {
        const SessionEnd counted =
            runSession({.options = "--pty",
                        .words = {"sh", "-c", run % 2 == 0 ? "wc -l" : "sleep 0.01; wc -l"},
                        .input = "a\nb\nc\n",
                        .closesInput = true},
                       folder);
        ASSERT_EQ(counted.output, "3\n") << "run " << run << ": " << counted.errors;
        ASSERT_EQ(counted.status, 0);
    }
}

// Where two texts part, for a failure that need not print a long line.
std::string firstDifference(const std::string& got, const std::string& expected) {
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    return "got " + std::to_string(got.size()) + " bytes of " + std::to_string(expected.size()) +
           ", the first difference at " + std::to_string(at);
}

// Every byte a line can hold, control bytes among them, passes as data, and a line far
// longer than a terminal's line passes whole, both ways; the run's line reader takes the
// CRs, and ends a line at a NUL, as it does from a pipe.
TEST(Pty, ControlBytesAndALongLinePassWholeAndExact) {
    std::string everyByte;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '\n' && byte != '\r') everyByte += static_cast<char>(byte);
    }
    std::string longLine;
    for (int i = 0; longLine.size() < 100 * 1024; ++i)
        longLine += std::to_string(i) + (i % 7 == 0 ? "\x04\x16" : ",");
    const std::string lines = everyByte + "\n" + longLine + "\n\x03\x04\x1a\x7f\x15\n";
    ScratchFolder folder;
    VarimuxSession varimux(std::vector<std::string>{"--pty", "cat"}, folder.path());
    varimux.send(lines);
    const std::string relayed = varimux.waitForOutput(lines);
    EXPECT_TRUE(relayed == lines) << firstDifference(relayed, lines);
    varimux.closeInput();
    const std::string output = varimux.finish();
    EXPECT_TRUE(output == lines) << firstDifference(output, lines) << varimux.errors();
    EXPECT_EQ(varimux.exitCode(), 0);
}

// Ctrl+C reaches a REPL as a terminal's interrupt does: the loop it runs stops and the
// REPL goes on.
TEST(Pty, CtrlCInterruptsAReplWhichThenGoesOn) {
    if (!installed("python3")) GTEST_SKIP() << "no python3";
    ScratchFolder folder;
    VarimuxSession varimux(std::vector<std::string>{"--pty", "python3", "-i", "-q"}, folder.path());
    // The loop's announcement is no echo of its line, which holds no "looping".
    varimux.send("print('loop' + 'ing', flush=True); exec('while True: pass')\n");
    std::string output = varimux.waitForOutputHolding("looping\n");
    ASSERT_NE(output.find("looping\n"), std::string::npos) << output << varimux.errors();
    ::kill(static_cast<pid_t>(varimux.processId()), SIGINT);
    varimux.send("print(6*7)\n");
    // The prompt after the answer shows that the REPL reads its terminal in its own mode
    // again: an end of input that came while it switched would reach it as a byte.
    output = varimux.waitForOutputHolding("42\n>>> ");
    EXPECT_NE(output.find("KeyboardInterrupt"), std::string::npos) << output;
    EXPECT_NE(output.find("42\n"), std::string::npos) << output;
    varimux.closeInput();
    varimux.finish();
    EXPECT_EQ(varimux.exitCode(), 0) << varimux.errors();
}

TEST(Pty, ARestartedServerGetsATerminalOfItsOwnToo) {
    ScratchFolder folder;
    folder.write("Varimux.ini",
                 "[Varimux]\nPty := on\nLog := run.log\n"
                 "[Client2Server]\nRESTART := <stop>\\n<start>\n");
    VarimuxSession varimux(std::vector<std::string>{"tr", "a-z", "A-Z"}, folder.path());
    varimux.send("first\n");
    varimux.waitForOutput("FIRST\n");
    varimux.send("RESTART\nsecond\n");
    EXPECT_EQ(varimux.waitForOutput("FIRST\nSECOND\n"), "FIRST\nSECOND\n");
    varimux.closeInput();
    EXPECT_EQ(varimux.finish(), "FIRST\nSECOND\n");
    EXPECT_EQ(varimux.exitCode(), 0);
    Entries ends;
    for (const std::string& entry : logEntries(folder.read("run.log"), '-')) {
        if (entry.starts_with("Server ended")) ends.push_back(entry);
    }
    // The first server ended by its end of input, as the second did.
    EXPECT_EQ(ends, (Entries{"Server ended: exit status 0", "Server ended: exit status 0"}));
}

// Reads what Varimux shows on its terminal until it holds text or the deadline passes.
bool showsBefore(int terminal, std::string& screen, const std::string& text,
                 std::chrono::steady_clock::time_point deadline) {
    while (screen.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watched{terminal, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[256];
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got <= 0) return false;
        screen.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

// Started from a terminal, Varimux gives the server's terminal its own size, and each
// change of it: the server is asked its size line by line until the change shows.
TEST(Pty, TheServersTerminalHasTheSizeOfVarimuxsOwnAndFollowsIt) {
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 100;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl(VARIMUX_BINARY, VARIMUX_BINARY, "--pty", "sh", "-c",
                "while read x; do stty size; done", nullptr);
        ::_exit(127);
    }
    varimux::platform::OwnedHandle terminal(master);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string screen;
    ASSERT_EQ(::write(master, "x\n", 2), 2);
    EXPECT_TRUE(showsBefore(master, screen, "30 100\r\n", deadline)) << screen;
    size.ws_row = 40;
    size.ws_col = 120;
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
    bool followed = false;
    while (!followed && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(::write(master, "x\n", 2), 2);
        followed = showsBefore(master, screen, "40 120\r\n",
                               std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(followed) << screen;
    // The terminal's end of file ends Varimux's input, and so the server's and the run.
    ASSERT_EQ(::write(master, "\x04", 1), 1);
    showsBefore(master, screen, "never shown", deadline);  // until the terminal closes
    // It closes as Varimux exits, a moment before Varimux can be waited for.
    int status = -1;
    bool ended = false;
    while (!(ended = ::waitpid(pid, &status, WNOHANG) == pid) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
}

}  // namespace
}  // namespace e2e
