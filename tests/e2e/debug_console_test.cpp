#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/command_line.h"
#include "platform/handle.h"
#include "platform/io.h"
#include "varimux_session.h"

namespace e2e {
namespace {

using varimux::platform::OwnedHandle;

std::string readToEnd(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;  // a terminal whose other side is gone reads as EIO
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

// Varimux started from a terminal of its own, as someone debugging it would start it;
// its standard input and output stay pipes to the test, the client.
class TerminalRun {
  public:
    TerminalRun(const std::string& arguments, const ScratchFolder& folder) {
        int master = -1, terminal = -1;
        EXPECT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
        termios raw;
        ::tcgetattr(terminal, &raw);
        ::cfmakeraw(&raw);  // the bytes as written, without LF turned into CR LF
        ::tcsetattr(terminal, TCSANOW, &raw);
        this->master.reset(master);
        OwnedHandle inputRead, outputWrite;
        varimux::platform::createPipe(inputRead, input);
        varimux::platform::createPipe(output, outputWrite);

        std::vector<std::string> words = varimux::platform::splitArguments(arguments);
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
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(terminal);
        screenReader =
            std::thread([this] { screen = readToEnd(static_cast<int>(this->master.get())); });
    }

    void send(const std::string& bytes) { varimux::platform::writeAll(input.get(), bytes); }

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
    std::string screen;
};

const std::string blue = "\x1b[94m", red = "\x1b[91m", green = "\x1b[92m";

TEST(DebugConsole, ShowsEachSidesTrafficInItsColourOnTheTerminal) {
    struct Case {
        int mask;
        std::string traffic;
    } cases[] = {
        {1, red + "ready\r\n" + blue + "hi\n" + red + "got[HI\\x0d]\r\n" + blue + "quit\n"},
        {2, red + "ready\n" + blue + "HI\r\n" + red + "got[HI\\x0d]\n" + blue + "quit\r\n"},
        {3, red + "ready\r\n" + blue + "HI\r\n" + red + "got[HI\\x0d]\r\n" + blue + "quit\r\n"},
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
        EXPECT_EQ(varimux.finish(), green + "Starting server: " + testServerCommand() + "\n" +
                                        green + "Priority class set to normal\n" + green +
                                        "Thread priority set to normal\n" + test.traffic +
                                        "\x1b[0m")
            << "mask " << test.mask;
    }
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
