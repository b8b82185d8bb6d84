#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "platform/handle.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Varimux started from a terminal, its controlling terminal and its client at once, as a
// person starts it. The server runs without a terminal: opening /dev/tty fails at once,
// where a server in Varimux's session was stopped for good on reading it, and the run
// with it.
TEST(ServerTerminal, AServerThatOpensTheTerminalGetsAnErrorInsteadOfAHang) {
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl(VARIMUX_BINARY, VARIMUX_BINARY, "sh", "-c",
                "if read x </dev/tty; then echo read; else echo refused; fi", nullptr);
        ::_exit(127);
    }
    varimux::platform::OwnedHandle terminal(master);
    std::string screen;
    // A hang shows as the deadline passing; a run that works ends within milliseconds.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    for (Clock::time_point now; (now = Clock::now()) < deadline;) {
        pollfd watched{master, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        if (::poll(&watched, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[256];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the terminal's last process has gone: EIO
        screen.append(buffer, static_cast<std::size_t>(got));
    }
    // The terminal closes as Varimux exits, a moment before it can be waited for.
    int status = 0;
    bool ended = false;
    while (!(ended = ::waitpid(pid, &status, WNOHANG) == pid) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended) << screen;
    EXPECT_NE(screen.find("refused"), std::string::npos) << screen;
}

}  // namespace
}  // namespace e2e
