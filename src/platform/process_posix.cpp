#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/command_line.h"
#include "platform/io.h"
#include "platform/priority_posix.h"
#include "platform/process.h"

namespace varimux::platform {

const char* const executableSuffix = "";

bool isPathSeparator(char c) {
    return c == '/';
}

std::string fullPathName(const std::string& name) {
    if (name.empty()) return {};
    if (name.front() == '/') return name;
    std::string directory(4096, '\0');
    if (::getcwd(directory.data(), directory.size()) == nullptr) return {};
    directory.resize(directory.find('\0'));
    return directory + (directory.back() == '/' ? "" : "/") + name;
}

bool programFileExists(const std::string& name) {
    struct stat info;
    return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// A name without a slash is looked for along PATH, as a shell would.
std::string locateProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string_view directories = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        std::size_t colon = directories.find(':');
        std::string directory(directories.substr(0, colon));
        std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
        if (colon == std::string_view::npos) return {};
        directories.remove_prefix(colon + 1);
    }
}

struct Pipe {
    OwnedHandle readEnd;
    OwnedHandle writeEnd;
    bool open() { return createPipe(readEnd, writeEnd); }
};

// Runs in the forked child, where only async-signal-safe calls are allowed.
[[noreturn]] void becomeChild(int input, int output, int failureReport, const char* directory,
                              int nice, const char* program, char* const* arguments) {
    ::setsid();
    sigset_t none;
    sigemptyset(&none);
    for (int signal = 1; signal < NSIG; ++signal)
        ::signal(signal, SIG_DFL);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setpriority(PRIO_PROCESS, 0, nice);
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 ||
        ::dup2(output, STDERR_FILENO) < 0) {
        ::_exit(127);
    }
    // Descriptors Varimux inherited from its own parent are not the server's business.
    // Marked rather than closed, so the failure report stays open up to the exec.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    if (directory != nullptr) (void)!::chdir(directory);
    ::execv(program, arguments);
    int reason = errno;
    (void)!::write(failureReport, &reason, sizeof reason);
    ::_exit(127);
}

}  // namespace

std::optional<SpawnedChild> spawnChild(const SpawnRequest& request) {
    std::optional<ParsedCommandLine> parsed = parseCommandLine(request.commandLine, locateProgram);
    if (!parsed) return std::nullopt;
    std::string program = fullPathName(parsed->program);
    std::vector<char*> arguments;
    for (std::string& argument : parsed->arguments)
        arguments.push_back(argument.data());
    arguments.push_back(nullptr);

    Pipe toChild, fromChild, failure;
    if (!toChild.open() || !fromChild.open() || !failure.open()) return std::nullopt;
    int nice = niceForPriority(request.priorityClass, request.threadPriority);
    const char* directory =
        request.workingDirectory.empty() ? nullptr : request.workingDirectory.c_str();

    pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        becomeChild(static_cast<int>(toChild.readEnd.get()),
                    static_cast<int>(fromChild.writeEnd.get()),
                    static_cast<int>(failure.writeEnd.get()), directory, nice, program.c_str(),
                    arguments.data());
    }
    failure.writeEnd.reset();
    int reason = 0;
    ssize_t got;
    while ((got = ::read(static_cast<int>(failure.readEnd.get()), &reason, sizeof reason)) < 0 &&
           errno == EINTR) {
    }
    if (got > 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        errno = reason;
        return std::nullopt;
    }
    SpawnedChild child;
    child.process.id.value = static_cast<std::uint32_t>(pid);
    child.process.mainThreadId.value = static_cast<std::uint32_t>(pid);
    child.stdoutRead = std::move(fromChild.readEnd);
    child.stdinWrite = std::move(toChild.writeEnd);
    return child;
}

}  // namespace varimux::platform
