/*
 * Runs "varimux --show" on a written log inside a pseudo-terminal of a chosen width and compares
 * the bytes that reached the terminal, once with colours and once under NO_COLOR. The helper puts
 * the log in a scratch folder and sets the terminal's side of the pair to raw mode. It forks a
 * child whose standard output is that side and reads the master side until the child is gone. It
 * also expects Varimux to exit with status 0.
 */
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "varimux_session.h"

namespace e2e {
namespace {

// What "varimux --show" puts on a terminal of the given width, read as the terminal got
// it (raw, so LF stays LF).
std::string shownOnTerminal(const std::string& log, unsigned short columns, bool noColour) {
    ScratchFolder folder;
    const std::string name = folder.write("run.log", log).string();
    int master = -1, terminal = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    // The winsize handed to openpty is the width the child reads from its terminal; the 24 rows do
    // not matter to the page.
    EXPECT_EQ(::openpty(&master, &terminal, nullptr, nullptr, &size), 0);
    termios raw;
    ::tcgetattr(terminal, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(terminal, TCSANOW, &raw);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(terminal, STDOUT_FILENO);
        ::close(terminal);
        ::close(master);
        // Both variables are set or cleared in the child, so the test's own environment cannot
        // decide colour or width: with COLUMNS gone, the terminal is the only source of the width.
        noColour ? ::setenv("NO_COLOR", "1", 1) : ::unsetenv("NO_COLOR");
        ::unsetenv("COLUMNS");
        ::execl(VARIMUX_BINARY, VARIMUX_BINARY, "--show", name.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(terminal);
    std::string screen;
    char buffer[4096];
    // The parent closed its copy of the terminal's side before this loop, so once Varimux exits
    // nothing holds it open and read fails instead of blocking for ever.
    for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;  // EIO once Varimux, the terminal's last writer, has gone
        screen.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(master);
    // Starting at -1 makes the check below fail if waitpid never fills the status in.
    int status = -1;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return screen;
}

const std::string log =
    "0.000: - Starting server: srv\n"
    "0.004: < ready\n"
    "0.010: > a line longer than its column\n"
    "0.010: = hello\n";

const std::string blue = "\x1b[94m", red = "\x1b[91m", green = "\x1b[92m", yellow = "\x1b[93m",
                  reset = "\x1b[0m";

std::string coloured(const std::string& colour, const std::string& text) {
    return colour + text + reset;
}

// The page takes the terminal's width, 60 columns here (columns of 18), where COLUMNS does
// not say another, and the debug console's colours, which NO_COLOR leaves out.
TEST(ShowLog, OnATerminalTakesItsWidthAndColours) {
    const std::string heading = "     time   answer  client             | server\n";
    // At 60 columns, "a line longer than its column" does not fit the 18-column cell, so it breaks
    // at a blank and the rest is indented two more. The answer time +0.006 is 0.010 - 0.004,
    // counted from the server's "< ready". Only the entry's text sits between a colour and reset;
    // the padding and the bar stay outside.
    EXPECT_EQ(shownOnTerminal(log, 60, false),
              heading + "    0.000           " + coloured(green, "- Starting server: srv") + "\n" +
                  "    0.004                              | " + coloured(red, "< ready") + "\n" +
                  "    0.010   +0.006  " + coloured(blue, "> a line longer") + "    |\n" +
                  "                      " + coloured(blue, "than its column") + "  |\n" +
                  "    0.010           " + coloured(yellow, "= hello") + "            |\n");
    EXPECT_EQ(shownOnTerminal(log, 60, true),
              heading +
                  "    0.000           - Starting server: srv\n"
                  "    0.004                              | < ready\n"
                  "    0.010   +0.006  > a line longer    |\n"
                  "                      than its column  |\n"
                  "    0.010           = hello            |\n");
}

}  // namespace
}  // namespace e2e
