/*
 * Starts a test program on POSIX with posix_spawn, with pipes on its stdin, stdout and stderr. The
 * test keeps the other end of each pipe and reaches them through the LaunchedProcess methods. The
 * program runs in a new session, with an empty signal mask and default handling for every signal.
 * It receives only descriptors 0 to 2 and starts in the given folder. wait, kill and the
 * destructor all set exitCode, and kill and wait check it to know whether the program has already
 * been reaped.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "launched_process.h"

// The spawned program inherits the test's environment through this variable.
extern char** environ;

namespace varimux::testing {

namespace {

// How long a program may take to end by itself once its pipes are closed.
constexpr std::chrono::seconds leavePatience(60);

// Both ends are close-on-exec, so no other spawned program inherits them. The dup2 copies onto 0
// to 2 do not carry the flag, so the child still gets its three streams.
struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() {
        if (::pipe(ends) != 0)
            throw std::runtime_error("no pipe: " + std::string(std::strerror(errno)));
        for (int end : ends)
            ::fcntl(end, F_SETFD, FD_CLOEXEC);
    }
};

// Setting the end to -1 makes a second close of the same end do nothing.
void closeEnd(std::intptr_t& end) {
    if (end >= 0) ::close(static_cast<int>(end));
    end = -1;
}

// A read is retried when a signal interrupts it. Any other error returns 0, so callers treat it
// like the end of the stream.
std::size_t readSome(std::intptr_t end, char* buffer, std::size_t capacity) {
    if (end < 0) return 0;
    for (;;) {
        ssize_t got = ::read(static_cast<int>(end), buffer, capacity);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return 0;
    }
}

}  // namespace

LaunchedProcess::LaunchedProcess(const std::vector<std::string>& words,
                                 const std::filesystem::path& folder) {
    Pipe toChild, fromChild, errorsFromChild;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild.ends[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild.ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorsFromChild.ends[1], STDERR_FILENO);
    // A test runner may leave descriptors of its own open in the test (ctest leaves 3 and
    // 4): a program started here gets the three streams alone, as it would from a shell.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The change of folder happens in the child only, so the test's own working folder stays as it
    // was.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child starts with no signals blocked and every signal at its default action, whatever
    // the test process has set for itself.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // SETSID puts the program in a new session with no controlling terminal.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> arguments;
    for (const std::string& word : words)
        arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does no PATH search, so words[0] must be a path to the program.
    int failed =
        ::posix_spawn(&pid, arguments[0], &actions, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(toChild.ends[0]);
    ::close(fromChild.ends[1]);
    ::close(errorsFromChild.ends[1]);
    input = toChild.ends[1];
    output = fromChild.ends[0];
    errors = errorsFromChild.ends[0];
    // On failure, all three of the test's ends are closed before throwing, since no destructor
    // runs for a constructor that throws.
    if (failed != 0) {
        closeInput();
        closeOutput();
        closeEnd(errors);
        throw std::runtime_error(words[0] + " did not start: " + std::strerror(failed));
    }
    process = pid;
    id = static_cast<std::uint32_t>(pid);
}

LaunchedProcess::~LaunchedProcess() {
    closeInput();
    closeOutput();
    closeEnd(errors);
    // The pipes are closed first, so a program reading its input sees end of file and can end by
    // itself. It is killed only if it is still running after the patience runs out.
    if (process >= 0 && !wait(leavePatience)) kill();
}

void LaunchedProcess::kill() {
    // A program that has already been reaped is not signalled, since its pid may already belong to
    // another process.
    if (exitCode) return;
    ::kill(static_cast<pid_t>(process), SIGKILL);
    int status = 0;
    // This reaps the killed program, retrying when a signal interrupts the wait, so no zombie
    // stays behind.
    while (::waitpid(static_cast<pid_t>(process), &status, 0) < 0 && errno == EINTR) {
    }
    // 128 + SIGKILL follows the convention used by wait. That is 137 where SIGKILL is 9.
    exitCode = 128 + SIGKILL;
}

bool LaunchedProcess::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // write can put fewer bytes than asked, so the loop goes on from where the last write
        // stopped.
        ssize_t put = ::write(static_cast<int>(input), bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        // Any error other than an interrupt gives false. For example, writing to a pipe whose
        // reader has closed fails.
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

void LaunchedProcess::closeInput() {
    closeEnd(input);
}

std::size_t LaunchedProcess::readOutput(char* buffer, std::size_t capacity) {
    return readSome(output, buffer, capacity);
}

bool LaunchedProcess::outputReady(std::chrono::milliseconds patience) {
    // An output that was already closed counts as ready, because readOutput then returns 0 at
    // once.
    if (output < 0) return true;
    pollfd watched{static_cast<int>(output), POLLIN, 0};
    int ready = ::poll(&watched, 1, static_cast<int>(patience.count()));
    // poll returns -1 on error. That also counts as ready, so the caller reads and gets its 0.
    return ready != 0;
}

std::size_t LaunchedProcess::readErrors(char* buffer, std::size_t capacity) {
    return readSome(errors, buffer, capacity);
}

void LaunchedProcess::closeOutput() {
    closeEnd(output);
}

// Polls with WNOHANG every 2 ms until the program ends or the deadline passes. Once the code is
// stored, later calls return it without touching waitpid.
std::optional<int> LaunchedProcess::wait(std::chrono::milliseconds patience) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (!exitCode) {
        int status = 0;
        pid_t ended = ::waitpid(static_cast<pid_t>(process), &status, WNOHANG);
        if (ended == static_cast<pid_t>(process)) {
            // A program ended by signal 15 gives 128 + 15 = 143.
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (ended < 0 && errno != EINTR) {
            return std::nullopt;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return exitCode;
}

}  // namespace varimux::testing
