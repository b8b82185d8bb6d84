/*
 * Runs a benchmark process with its stdin and stdout on pipes and collects its CPU time and peak
 * memory. The constructor forks and execs. send() and receive() move bytes with retries on EINTR.
 * finish() closes stdin, drains stdout, reaps the process with wait4 and throws unless it exited
 * with status 0. The destructor reaps only a process that finish() did not already handle, so
 * either one ends each child exactly once.
 */
#include "child.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace bench {

namespace {

constexpr int outputPipeSize = 1 << 20;

[[noreturn]] void fail(const std::string& what) {
    // errno is read when the message is built, so callers must call this right after the failing
    // call.
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

double seconds(const timeval& time) {
    // For example {2, 500000} gives 2.5 seconds.
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

void closeOnce(int& fd) {
    // Setting fd to -1 makes a second call harmless, so finish() and the destructor can both call
    // it.
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

Child::Child(const std::vector<std::string>& arguments, const std::string& folder) {
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) fail("pipe");
    if (::pipe2(fromChild, O_CLOEXEC) != 0) fail("pipe");
    // See child.h; a system that refuses keeps its default for every chain alike.
    ::fcntl(fromChild[0], F_SETPIPE_SZ, outputPipeSize);
    // The argv pointers refer into arguments, which must outlive the exec.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    process = ::fork();
    if (process < 0) fail("fork");
    if (process == 0) {
        ::dup2(toChild[0], STDIN_FILENO);
        ::dup2(fromChild[1], STDOUT_FILENO);
        // Exit codes 126 and 127 fail finish()'s status check, so a bad folder or program shows up
        // as a thrown error.
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    input = toChild[1];
    output = fromChild[0];
}

Child::~Child() {
    if (process > 0) {
        // Closing both ends lets the child see the end of its input and makes its writes fail, so
        // the wait does not hang.
        closeOnce(input);
        closeOnce(output);
        ::waitpid(process, nullptr, 0);
    }
}

void Child::send(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(input, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) fail("write to child");
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::size_t Child::receive(char* buffer, std::size_t capacity) {
    for (;;) {
        ssize_t got = ::read(output, buffer, capacity);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) fail("read from child");
    }
}

double Child::finish() {
    // Closing stdin first lets a server that reads to its end stop. Draining stdout lets a writer
    // blocked on a full pipe finish before the wait.
    closeOnce(input);
    char rest[65536];
    while (receive(rest, sizeof rest) > 0) {
    }
    closeOnce(output);
    int status = 0;
    rusage usage{};
    while (::wait4(process, &status, 0, &usage) < 0) {
        if (errno != EINTR) fail("wait4");
    }
    // Marks the child as reaped so the destructor does not wait for it again.
    process = -1;
    reapedPeakKiB = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("a benchmark process failed (status " + std::to_string(status) +
                                 ")");
    }
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace bench
