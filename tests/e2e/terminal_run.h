#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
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

    // Reads the client's side up to the given text, which must come next; a text that
    // does not come in half a minute fails the test instead of holding it up.
    void expect(const std::string& text) {
        std::string got(text.size(), '\0');
        std::size_t have = 0;
        while (have < text.size()) {
            pollfd ready{static_cast<int>(output.get()), POLLIN, 0};
            if (::poll(&ready, 1, 30'000) == 0) break;
            ssize_t n =
                ::read(static_cast<int>(output.get()), got.data() + have, text.size() - have);
            if (n <= 0) break;
            have += static_cast<std::size_t>(n);
        }
        EXPECT_EQ(got.substr(0, have), text);
    }

    // Waits a minute for Varimux's end; one that does not come fails the test, and the
    // run is killed so that the test ends.
    std::string finish() {
        for (int tries = 0; ::waitpid(pid, &status, WNOHANG) == 0; ++tries) {
            if (tries == 6000) {
                ADD_FAILURE() << "Varimux did not end";
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        screenReader.join();
        return screen;
    }
    // How Varimux ended, once finished, as waitpid tells it.
    int waitStatus() const { return status; }

  private:
    OwnedHandle master, input, output;
    pid_t pid = -1;
    int status = 0;
    std::thread screenReader;
    std::mutex lock;
    std::string screen;
};

}  // namespace e2e
