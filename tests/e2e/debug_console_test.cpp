#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/handle.h"
#include "platform/io.h"
#include "process/command_line.h"
#include "varimux_session.h"

namespace e2e {
namespace {

using varimux::platform::OwnedHandle;

struct TerminalOptions {
    bool noColour = false;    // NO_COLOR set for Varimux
    bool readScreen = true;   // false: nobody reads the terminal until readScreen()
    bool signalKeys = false;  // Ctrl+C typed on the terminal signals its foreground group
};

// Varimux started from a terminal of its own, as someone debugging it would start it;
// its standard input and output stay pipes to the test, the client.
class TerminalRun {
  public:
    TerminalRun(const std::string& arguments, const ScratchFolder& folder,
                TerminalOptions options = {}) {
        int master = -1, terminal = -1;
        EXPECT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
        termios raw;
        ::tcgetattr(terminal, &raw);
        ::cfmakeraw(&raw);  // the bytes as written, without LF turned into CR LF
        if (options.signalKeys) raw.c_lflag |= ISIG;
        ::tcsetattr(terminal, TCSANOW, &raw);
        this->master.reset(master);
        OwnedHandle inputRead, outputWrite;
        varimux::platform::createPipe(inputRead, input);
        varimux::platform::createPipe(output, outputWrite);

        std::vector<std::string> words = varimux::splitArguments(arguments);
        words.insert(words.begin(), VARIMUX_BINARY);
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid = ::fork();
        if (pid == 0) {
            ::setsid();
            ::ioctl(terminal, TIOCSCTTY, 0);
            ::dup2(static_cast<int>(inputRead.get()), 0);
            ::dup2(static_cast<int>(outputWrite.get()), 1);
            if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
            if (options.noColour) ::setenv("NO_COLOR", "1", 1);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(terminal);
        if (options.readScreen) readScreen();
    }

    void readScreen() {
        screenReader = std::thread([this] {
            char buffer[4096];
            for (ssize_t got;
                 (got = ::read(static_cast<int>(master.get()), buffer, sizeof buffer)) != 0;) {
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) break;  // a terminal whose other side is gone reads as EIO
                std::lock_guard<std::mutex> hold(lock);
                screen.append(buffer, static_cast<std::size_t>(got));
            }
        });
    }

    std::string screenSoFar() {
        std::lock_guard<std::mutex> hold(lock);
        return screen;
    }

    void send(const std::string& bytes) { varimux::platform::writeAll(input.get(), bytes); }
    void type(const std::string& keys) { varimux::platform::writeAll(master.get(), keys); }

    // Reads the client's side up to the given text, which must come next.
    void expect(const std::string& text) {
        std::string got(text.size(), '\0');
        std::size_t have = 0;
        while (have < text.size()) {
            ssize_t n =
                ::read(static_cast<int>(output.get()), got.data() + have, text.size() - have);
            if (n <= 0) break;
            have += static_cast<std::size_t>(n);
        }
        EXPECT_EQ(got.substr(0, have), text);
    }

    std::string finish() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        screenReader.join();
        return screen;
    }

  private:
    OwnedHandle master, input, output;
    pid_t pid = -1;
    std::thread screenReader;
    std::mutex lock;
    std::string screen;
};

const std::string blue = "\x1b[94m", red = "\x1b[91m", green = "\x1b[92m", reset = "\x1b[0m";

// A line as the console shows it: its colour ends before its line end, so what the user
// types next on the terminal is not coloured.
std::string shown(const std::string& colour, const std::string& line,
                  const std::string& end = "\n") {
    return colour + line + reset + end;
}

TEST(DebugConsole, ShowsEachSidesTrafficInItsColourOnTheTerminal) {
    struct Case {
        int mask;
        std::string traffic;
    } cases[] = {
        {1, shown(red, "ready", "\r\n") + shown(blue, "hi") + shown(red, "got[HI\\x0d]", "\r\n") +
                shown(blue, "quit")},
        {2, shown(red, "ready") + shown(blue, "HI", "\r\n") + shown(red, "got[HI\\x0d]") +
                shown(blue, "quit", "\r\n")},
        {3, shown(red, "ready", "\r\n") + shown(blue, "HI", "\r\n") +
                shown(red, "got[HI\\x0d]", "\r\n") + shown(blue, "quit", "\r\n")},
    };
    for (const Case& test : cases) {
        ScratchFolder folder;
        folder.write("Varimux.ini",
                     "[Varimux]\nEndLineServer := \\r\\n\nEndLineClient := \\r\\n\n"
                     "[Client2Server]\nhi := HI\n");
        TerminalRun varimux("/d " + std::to_string(test.mask) + " " + testServerCommand(), folder);
        varimux.expect("ready\r\n");
        varimux.send("hi\n");
        varimux.expect("got[HI\\x0d]\r\n");
        varimux.send("quit\n");
        EXPECT_EQ(varimux.finish(), shown(green, "Starting server: " + testServerCommand()) +
                                        shown(green, "Priority class set to normal") +
                                        shown(green, "Thread priority set to normal") +
                                        test.traffic)
            << "mask " << test.mask;
    }
}

// A server's escape sequences (a window title, a cleared screen) are shown, not obeyed.
TEST(DebugConsole, ControlBytesAreShownVisibly) {
    ScratchFolder folder;
    TerminalRun varimux("/d 2 " + testServerCommand(), folder);
    varimux.expect("ready\n");
    // ESC ] 0 ; t BEL, ESC [ 2 J, DEL, and U+009B (a C1 control) between a and b, then
    // the byte 0x9B alone (CSI to an 8-bit terminal) and a character whose UTF-8 holds
    // 0x9B, which stays as it is.
    varimux.send("emit:1b5d303b7407411b5b324a7f61c29b629b63e2809b0a\nquit\n");
    varimux.expect(
        "\x1b]0;t\x07"
        "A\x1b[2J\x7f"
        "a\xc2\x9b"
        "b\x9b"
        "c\xe2\x80\x9b\n");
    const std::string screen = varimux.finish();
    EXPECT_NE(screen.find(shown(red, "^[]0;t^GA^[[2J^?aM-^[bM-^[c\xe2\x80\x9b")), std::string::npos)
        << screen;
}

TEST(DebugConsole, NoColourGivesPlainTextWithTheLogsMarks) {
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Client2Client]\nname := Varimux\n");
    TerminalRun varimux("/d 3 " + testServerCommand(), folder, {.noColour = true});
    varimux.expect("ready\n");
    // An answer of Varimux's own has a mark of its own, not the server's.
    varimux.send("name\n");
    varimux.expect("Varimux\n");
    varimux.send("hi\n");
    varimux.expect("got[hi]\n");
    varimux.send("quit\n");
    EXPECT_EQ(varimux.finish(), "- Starting server: " + testServerCommand() +
                                    "\n- Priority class set to normal\n"
                                    "- Thread priority set to normal\n"
                                    "< ready\n= Varimux\n> hi\n< got[hi]\n> quit\n");
}

// A terminal nobody reads must not hold up the relay: the console drops what the
// terminal does not take and says so once, when it is read again.
TEST(DebugConsole, ATerminalNobodyReadsHoldsNothingUp) {
    ScratchFolder folder;
    TerminalRun varimux("/d 3 " + testServerCommand(), folder, {.readScreen = false});
    varimux.expect("ready\n");
    varimux.send("burst:20000\n");
    std::string lines;
    for (int i = 0; i < 20000; ++i)
        lines += "line " + std::to_string(i) + "\n";
    varimux.expect(lines);
    varimux.readScreen();
    const std::string notice = "Debug output was dropped: nobody read this terminal for a while";
    for (int tries = 0; tries < 1000 && varimux.screenSoFar().find(notice) == std::string::npos;
         ++tries) {
        varimux.send("again\n");
        varimux.expect("got[again]\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    varimux.send("burst:20000\n");
    varimux.expect(lines);
    varimux.send("quit\n");
    const std::string screen = varimux.finish();
    const std::size_t first = screen.find(notice);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(screen.find(notice, first + 1), std::string::npos) << "told more than once";
}

// Ctrl+C typed on the terminal goes to its foreground group, Varimux's, which passes it
// on: the server, in a group of its own, gets it once, not a second time from the terminal.
TEST(Terminal, CtrlCTypedOnItReachesTheServerOnce) {
    ScratchFolder folder;
    TerminalRun varimux(testServerCommand("signals"), folder, {.signalKeys = true});
    varimux.expect("ready\n");
    varimux.type("\x03");
    varimux.expect("signal INT\n");
    varimux.send("still here\n");
    varimux.expect("got[still here]\n");
    varimux.send("quit\n");
    varimux.finish();
}

TEST(DebugConsole, WithoutATerminalVarimuxRunsWithoutOne) {
    ScratchFolder folder;
    VarimuxSession varimux("/d 3 " + testServerCommand(), folder.path());
    varimux.send("quit\n");
    EXPECT_EQ(varimux.finish(), "ready\n");
    EXPECT_EQ(varimux.exitCode(), 0);
}

}  // namespace
}  // namespace e2e
