#include "platform/pseudo_terminal_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/ttydefaults.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/canonical_feed.h"
#include "platform/non_blocking_posix.h"
#include "platform/system_error.h"
#include "platform/thread_start.h"
#include "platform/wake_pipe_posix.h"

namespace varimux::platform {

const bool pseudoTerminalsAvailable = true;

namespace {

constexpr cc_t quoteByte = CLNEXT;

// Canonical, so that the terminal's end of file reaches a reader however its read began,
// but inert: nothing echoed, no CR added or taken, no signal or flow control, and no
// special byte but the end of file and the quote, which the feed puts before any such
// byte of the data (see feedCanonical).
void makeInert(termios& modes) {
    modes.c_iflag = 0;
    modes.c_oflag = 0;
    modes.c_cflag = (modes.c_cflag & ~(CSIZE | PARENB)) | CS8 | CREAD;
    modes.c_lflag = ICANON | IEXTEN;
    std::fill(std::begin(modes.c_cc), std::end(modes.c_cc), _POSIX_VDISABLE);
    modes.c_cc[VEOF] = CEOF;
    modes.c_cc[VLNEXT] = quoteByte;
    // For a server that leaves canonical mode without setting these: a read waits for a
    // byte.
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
}

// How the terminal takes in bytes under the modes, which the server may have set itself;
// none when it is not canonical and takes every byte as it comes.
std::optional<CanonicalInput> canonicalInput(const termios& modes) {
    if ((modes.c_lflag & ICANON) == 0) return std::nullopt;
    CanonicalInput input;
    const auto mark = [&](int index, tcflag_t flags, tcflag_t needed) {
        if ((flags & needed) == needed && modes.c_cc[index] != _POSIX_VDISABLE)
            input.special.set(modes.c_cc[index]);
    };
    for (int index : {VEOF, VEOL, VEOL2, VERASE, VKILL})
        mark(index, modes.c_lflag, ICANON);
    for (int index : {VWERASE, VREPRINT, VLNEXT})
        mark(index, modes.c_lflag, IEXTEN);
    for (int index : {VINTR, VQUIT, VSUSP})
        mark(index, modes.c_lflag, ISIG);
    for (int index : {VSTART, VSTOP})
        mark(index, modes.c_iflag, IXON);
    if ((modes.c_lflag & IEXTEN) != 0 && modes.c_cc[VLNEXT] != _POSIX_VDISABLE)
        input.quote = static_cast<char>(modes.c_cc[VLNEXT]);
    if (modes.c_cc[VEOF] != _POSIX_VDISABLE) input.push = static_cast<char>(modes.c_cc[VEOF]);
    return input;
}

// Where the handler of SIGWINCH tells of a change: a pipe made once and kept for the
// process's life, so a handler that runs while a terminal goes never writes to a
// descriptor that has since become another file.
std::atomic<int> windowChangeWriter{-1};
int windowChangeReader = -1;
std::mutex windowChangeSetUp;

extern "C" void noteWindowChange(int) {
    const int saved = errno;
    const char change = 1;
    // A full pipe already tells of a change.
    [[maybe_unused]] const ssize_t written = ::write(windowChangeWriter.load(), &change, 1);
    errno = saved;
}

// Readable once Varimux's own terminal has changed its size; -1 when that cannot be
// followed.
int windowChanges() {
    std::lock_guard<std::mutex> hold(windowChangeSetUp);
    if (windowChangeReader >= 0) return windowChangeReader;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    windowChangeWriter = ends[1];
    struct sigaction action {};
    action.sa_handler = noteWindowChange;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGWINCH, &action, nullptr) != 0) {
        windowChangeWriter = -1;
        ::close(ends[0]);
        ::close(ends[1]);
        return -1;
    }
    windowChangeReader = ends[0];
    return windowChangeReader;
}

void drain(int descriptor) {
    char drained[64];
    while (::read(descriptor, drained, sizeof drained) > 0) {
    }
}

// Varimux's own terminal's size onto the server's, which tells its foreground group.
void copyWindowSize(int master) {
    winsize size{};
    if (::ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0) ::ioctl(master, TIOCSWINSZ, &size);
}

int duplicate(int descriptor) {
    return ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
}

class PosixServerTerminal final : public ServerTerminal {
  public:
    PosixServerTerminal(OwnedHandle master, std::shared_ptr<CancellableWrite> input,
                        bool followsWindow)
        : master(std::move(master)), input(std::move(input)), followsWindow(followsWindow) {}

    ~PosixServerTerminal() override {
        stopping = true;
        wake.wake();
        if (keeper.joinable()) keeper.join();
    }

    std::error_code start() {
        if (std::error_code failed = wake.open()) return failed;
        windowFd = followsWindow ? windowChanges() : -1;
        return startThread(keeper, [this] { keep(); });
    }

    bool writeInput(std::string_view bytes) override {
        std::lock_guard<std::mutex> hold(writing);
        const std::optional<CanonicalInput> canonical = currentInput();
        const bool written =
            canonical ? input->writeAll(feedCanonical(bytes, *canonical)) : input->writeAll(bytes);
        if (!written) writeCut = true;
        return written;
    }

    void endInput() override {
        std::lock_guard<std::mutex> hold(writing);
        if (endDue || endSent) return;
        if (const std::optional<CanonicalInput> canonical = currentInput()) {
            end = endCanonical(*canonical, writeCut);
        } else {
            // A server that reads every byte as it comes (a line editor) takes the
            // terminal's end-of-file byte for the end, at a line's start.
            termios modes{};
            const bool known =
                ::tcgetattr(descriptor(), &modes) == 0 && modes.c_cc[VEOF] != _POSIX_VDISABLE;
            end.assign(1, static_cast<char>(known ? modes.c_cc[VEOF] : CEOF));
        }
        endDue = true;
        wake.wake();
    }

    bool passInterrupt(ControlType type) const override {
        const int signal =
            type == ControlType::ctrlC ? SIGINT : (type == ControlType::ctrlBreak ? SIGQUIT : 0);
        if (signal == 0) return false;
        const pid_t group = ::tcgetpgrp(descriptor());
        return group > 0 && ::killpg(group, signal) == 0;
    }

  private:
    int descriptor() const { return static_cast<int>(master.get()); }

    std::optional<CanonicalInput> currentInput() const {
        termios modes{};
        if (::tcgetattr(descriptor(), &modes) != 0) return std::nullopt;
        return canonicalInput(modes);
    }

    // Follows the window's size, and writes the end of input once it is due; it waits
    // for room there apart from any writer, whose cancel does not cancel the end.
    void keep() {
        for (;;) {
            const bool ending = endDue && !endSent;
            // Watched only for room: once the server's side has closed, it tells so for good.
            pollfd watched[3] = {{wake.readEnd(), POLLIN, 0},
                                 {ending ? descriptor() : -1, POLLOUT, 0},
                                 {windowFd, POLLIN, 0}};
            if (::poll(watched, windowFd >= 0 ? 3 : 2, -1) < 0 && errno != EINTR) return;
            wake.drain();
            if (stopping) return;
            if (windowFd >= 0 && watched[2].revents != 0) {
                drain(windowFd);
                copyWindowSize(descriptor());
            }
            if (endDue && !endSent) writeEnd();
        }
    }

    void writeEnd() {
        std::lock_guard<std::mutex> hold(writing);
        while (!end.empty()) {
            const ssize_t got = ::write(descriptor(), end.data(), end.size());
            if (got > 0) {
                end.erase(0, static_cast<std::size_t>(got));
                continue;
            }
            if (errno == EINTR) continue;
            // No room yet: the keeper waits for it. Any other failure: no one reads.
            if (errno == EAGAIN) return;
            end.clear();
        }
        endSent = true;
    }

    OwnedHandle master;
    std::shared_ptr<CancellableWrite> input;
    const bool followsWindow;
    int windowFd = -1;
    std::mutex writing;  // one write at a time, the end after all of them
    bool writeCut = false;
    std::string end;  // what is left to write of the end of input
    std::atomic<bool> endDue{false};
    std::atomic<bool> endSent{false};
    std::atomic<bool> stopping{false};
    WakePipe wake;
    std::thread keeper;  // last, so it has ended before the members above go
};

}  // namespace

OpenedTerminal openServerTerminal() {
    OpenedTerminal opened;
    OwnedHandle master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    const int fd = static_cast<int>(master.get());
    char name[128];
    termios modes{};
    if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0 ||
        ::ptsname_r(fd, name, sizeof name) != 0 || ::tcgetattr(fd, &modes) != 0) {
        opened.error = lastError();
        return opened;
    }
    makeInert(modes);
    if (::tcsetattr(fd, TCSANOW, &modes) != 0) {
        opened.error = lastError();
        return opened;
    }
    const bool followsWindow = ::isatty(STDIN_FILENO) != 0;
    if (followsWindow) copyWindowSize(fd);
    opened.output = OwnedHandle(duplicate(fd));
    OwnedHandle input(duplicate(fd));
    if (!opened.output || !input) {
        opened.error = lastError();
        return opened;
    }
    // Varimux's side of the terminal is its own: its reads are tried before any wait.
    setNonBlocking(fd);
    opened.input = std::make_shared<CancellableWrite>(std::move(input));
    opened.error = opened.input->open();
    if (opened.error) return opened;
    auto terminal =
        std::make_shared<PosixServerTerminal>(std::move(master), opened.input, followsWindow);
    opened.error = terminal->start();
    if (opened.error) return opened;
    opened.deviceName = name;
    opened.terminal = std::move(terminal);
    return opened;
}

}  // namespace varimux::platform
