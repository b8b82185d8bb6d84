#include "test_server.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/priority.h"
#include "platform/process.h"
#include "process/command_start.h"
#include "process/priorities.h"
#include "test_platform.h"

namespace {

void writeOut(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

// Shows every byte the server received, so a test sees CR, NUL and high bytes.
std::string visible(const std::string& line) {
    std::string shown;
    for (unsigned char c : line) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            shown += escape;
        }
    }
    return shown;
}

}  // namespace

std::string floodLine(int number) {
    std::string line = "flood " + std::to_string(number) + " ";
    line.resize(floodLineLength, 'x');
    return line + "\n";
}

namespace {

// The signal of Ctrl+Break: SIGBREAK on Windows, SIGQUIT (Ctrl+Backslash) on POSIX.
#ifdef SIGQUIT
constexpr int breakSignal = SIGQUIT;
#else
constexpr int breakSignal = SIGBREAK;
#endif

void onSignal(int signal) {
    const char* text = signal == SIGINT ? "signal INT\n" : "signal QUIT\n";
    (void)!::write(STDOUT_FILENO, text, std::strlen(text));
}

// Answers commands, reports every other line as "got[...]". A command may end in CR,
// for runs that end the server's lines with CR LF.
void echo(const std::string& received) {
    std::string line = received;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "quit") std::exit(0);
    if (line.rfind("exit:", 0) == 0) std::exit(std::atoi(line.c_str() + 5));
    if (line.rfind("quit-after:", 0) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(line.c_str() + 11)));
        std::exit(0);
    }
    if (line.rfind("emit:", 0) == 0) {
        // Hexadecimal pairs say which raw bytes to send.
        std::string bytes;
        for (std::size_t i = 5; i + 1 < line.size(); i += 2) {
            bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        }
        writeOut(bytes);
        return;
    }
    if (line.rfind("late-exit:", 0) == 0) {
        // Answers long after the request, then ends with the code given: late-exit:<ms>:<code>.
        const char* wait = line.c_str() + 10;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(wait)));
        writeOut("late\n");
        std::exit(std::atoi(std::strchr(wait, ':') + 1));
    }
    if (line.rfind("err:", 0) == 0) {
        std::fputs((line.substr(4) + "\n").c_str(), stderr);
        std::fflush(stderr);
        return;
    }
    if (line == "cwd") {
        char directory[4096];
        writeOut(std::string("cwd=") + (::getcwd(directory, sizeof directory) ? directory : "?") +
                 "\n");
        return;
    }
    if (line == "pid") {
        writeOut("pid=" + std::to_string(::getpid()) + "\n");
        return;
    }
    if (line == "priority") {
        writeOut("class=" + varimux::priorityClassName(varimux::platform::currentPriorityClass()));
        return;
    }
    if (line.rfind("burst:", 0) == 0) {
        std::string lines;
        for (int i = 0, n = std::atoi(line.c_str() + 6); i < n; ++i) {
            lines += "line " + std::to_string(i) + "\n";
        }
        writeOut(lines);
        return;
    }
    if (line.rfind("long:", 0) == 0) {
        // One line of that many bytes, written in pieces.
        const std::string piece(65536, 'x');
        for (long left = std::atol(line.c_str() + 5); left > 0; left -= 65536) {
            writeOut(piece.substr(0, static_cast<std::size_t>(std::min(left, 65536L))));
        }
        writeOut("\n");
        return;
    }
    if (line.rfind("flood:", 0) == 0) {
        // Written in pieces, so a flood may be as long as a test likes.
        std::string lines;
        for (long i = 0, n = std::atol(line.c_str() + 6); i < n; ++i) {
            lines += floodLine(static_cast<int>(i));
            if (lines.size() >= 65536 || i + 1 == n) {
                writeOut(lines);
                lines.clear();
            }
        }
        return;
    }
    writeOut("got[" + visible(received) + "]\n");
}

}  // namespace

int runTestServer(int argc, char** argv) {
    varimux::testing::useBinaryStandardStreams();
    std::string mode = argc > 2 ? argv[2] : "echo";
    if (mode == "job" && argc > 3) return varimux::testing::runAsJob(argv + 3);
    if (mode == "signals") {
        varimux::testing::reportSignals({SIGINT, breakSignal}, onSignal);
    }
    if (mode == "lines") {
        // A server that talks first and then leaves.
        for (int i = 3; i < argc; ++i)
            writeOut(std::string(argv[i]) + "\n");
        return 0;
    }
    if (mode == "reverse") {
        // Answers only at the end of its input, as sort does: with every line, last first.
        std::vector<std::string> lines;
        std::string line;
        for (int c; (c = std::getchar()) != EOF;) {
            if (c != '\n') {
                line += static_cast<char>(c);
                continue;
            }
            lines.push_back(line);
            line.clear();
        }
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            writeOut(*it + "\n");
        return 0;
    }
    // Kept for the server's life; given up, never ended, when the server leaves.
    varimux::platform::SpawnedChild started;
    if (mode == "family") {
        // Starts a process of its own that outlives it unless its whole tree is ended.
        varimux::CommandStart start = varimux::commandStart(
            varimux::ServerCommand::fromText(std::string(argv[0]) + " --server sleeper"),
            std::nullopt, "");
        start.request.priorityClass = varimux::platform::currentPriorityClass();
        start.request.threadPriority = varimux::platform::threadPriorityNormal;
        started = varimux::platform::spawnChild(start.request);
        if (started.process)
            writeOut("child " + std::to_string(started.process.processId().value) + "\n");
    }
    writeOut("ready\n");
    if (mode == "late") {
        // Starts reading only after longer than any grace.
        std::this_thread::sleep_for(std::chrono::seconds(6));
    }
    if (mode == "pinger") {
        // Says PING every millisecond, whatever else happens, and reports each line it
        // receives other than PONG by its length and its bytes other than x.
        std::thread([] {
            for (;;) {
                writeOut("PING\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }).detach();
    }
    if (mode == "sleeper") {
        // Reads nothing at all, for longer than any grace.
        std::this_thread::sleep_for(std::chrono::seconds(30));
        return 0;
    }
    std::string line;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // A signal handled while waiting for input interrupts the read; it is no end.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            if (mode == "pinger" && line != "quit") {
                if (line != "PONG")
                    writeOut(
                        "line " + std::to_string(line.size()) + " " +
                        std::to_string(line.size() - std::count(line.begin(), line.end(), 'x')) +
                        "\n");
            } else {
                echo(line);
            }
            line.clear();
        }
    }
    if (mode == "farewell") {
        // Says when its input has ended, as many servers answer a last request then.
        writeOut("got EOF\n");
    }
    if (mode == "deaf") {
        // Takes no notice of the end of its input for longer than a stop's grace.
        std::this_thread::sleep_for(std::chrono::seconds(7));
        writeOut("leaving\n");
    }
    return 0;
}
