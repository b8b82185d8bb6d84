#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Linux names CLOSE_RANGE_CLOEXEC here; the BSDs in <unistd.h>; elsewhere a loop serves.
#if __has_include(<linux/close_range.h>)
#include <linux/close_range.h>
#endif
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "platform/files.h"
#include "platform/io.h"
#include "platform/priority_posix.h"
#include "platform/process.h"
#include "platform/system_error.h"

namespace varimux::platform {

const char* const executableSuffix = "";
const bool programSplitsItsCommandLine = false;

bool isPathSeparator(char c) {
    return c == '/';
}

std::string fullPathName(const std::string& name) {
    if (name.empty()) return {};
    if (name.front() == '/') return name;
    // A folder may lie deeper than any buffer we could guess.
    std::string directory(256, '\0');
    while (::getcwd(directory.data(), directory.size()) == nullptr) {
        if (errno != ERANGE) return {};
        directory.resize(directory.size() * 2);
    }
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

// The first of name's candidates that passes the test: the name itself when it has a
// slash, otherwise each folder of PATH in turn, as a shell looks.
template <typename Test>
std::string searchProgram(const std::string& name, Test passes) {
    if (name.find('/') != std::string::npos) return passes(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string_view directories = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        std::size_t colon = directories.find(':');
        std::string directory(directories.substr(0, colon));
        std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
        if (passes(candidate)) return candidate;
        if (colon == std::string_view::npos) return {};
        directories.remove_prefix(colon + 1);
    }
}

struct Pipe {
    OwnedHandle readEnd;
    OwnedHandle writeEnd;
    std::error_code open() {
        return createPipe(readEnd, writeEnd) ? std::error_code() : lastError();
    }
};

// What the child tells its parent through the report pipe, which closes unread
// when the exec succeeds.
struct ChildReport {
    enum Kind : int { priorityRefused, startFailed } kind;
    int reason;
};

void report(int reportPipe, ChildReport::Kind kind) {
    ChildReport said{kind, errno};
    (void)!::write(reportPipe, &said, sizeof said);
}

[[noreturn]] void reportFailure(int reportPipe) {
    report(reportPipe, ChildReport::startFailed);
    ::_exit(127);
}

// The descriptors a child could have: those from 0 up to the limit. Read before the start,
// since the child may make only async-signal-safe calls.
int descriptorLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > 1 << 20) {
        return 1 << 16;
    }
    return static_cast<int>(limit.rlim_cur);
}

// Descriptors Varimux inherited from its own parent are not the server's business. Marked
// rather than closed, so the failure report stays open up to the exec. One call where
// the system has it; otherwise each descriptor up to the limit, as reproc does.
void closeOnExecFrom3(int limit) {
#ifdef CLOSE_RANGE_CLOEXEC
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
    for (int fd = 3; fd < limit; ++fd)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Everything the child needs, made ready before it starts: between the start and the
// exec the child may make only async-signal-safe calls.
struct ChildSetup {
    int input;
    int output;
    int error;
    int failureReport;
    int descriptors;
    const char* directory;
    int nice;
    const char* program;
    char* const* arguments;
};

// Runs in the child, on the parent's memory until the exec (see startChild).
[[noreturn]] void becomeChild(const ChildSetup& setup) {
    // A process group of its own, not a session: the terminal's Ctrl+C reaches Varimux's
    // foreground group alone, and Varimux passes it on with killpg. The cost of staying in
    // Varimux's session: the server can still open /dev/tty, where reading (and, with
    // TOSTOP, writing) stops it with SIGTTIN (SIGTTOU) as a background group; a hang-up of
    // the terminal reaches only the foreground group, so the server learns of it through
    // Varimux. The spawn returns only after the exec, so no signal is passed before this.
    ::setpgid(0, 0);
    // Every signal is still blocked here, so no disposition can run before it is reset;
    // the server starts with all of them at their defaults and none blocked.
    sigset_t none;
    sigemptyset(&none);
    for (int signal = 1; signal < NSIG; ++signal)
        ::signal(signal, SIG_DFL);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::setpriority(PRIO_PROCESS, 0, setup.nice) != 0)
        report(setup.failureReport, ChildReport::priorityRefused);
    // Varimux's own standard error is already the child's: dup2 of a descriptor onto
    // itself changes nothing.
    if (::dup2(setup.input, STDIN_FILENO) < 0 || ::dup2(setup.output, STDOUT_FILENO) < 0 ||
        ::dup2(setup.error, STDERR_FILENO) < 0) {
        reportFailure(setup.failureReport);
    }
    closeOnExecFrom3(setup.descriptors);
    // A server in some other folder than the one asked for would read and write the
    // wrong files: the start fails instead, as CreateProcess's does.
    if (setup.directory != nullptr && ::chdir(setup.directory) != 0)
        reportFailure(setup.failureReport);
    ::execv(setup.program, setup.arguments);
    reportFailure(setup.failureReport);
}

// vfork, not fork: the child borrows Varimux's memory until its exec instead of copying
// its page tables and then faulting on every page either side writes, which made the
// start of a run several times dearer than the server's own. The parent's signals stay
// blocked meanwhile, so no signal is taken in the child on the parent's stack.
pid_t startChild(const ChildSetup& setup) {
    sigset_t all, before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = ::vfork();
    if (pid == 0) becomeChild(setup);
    const int startError = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = startError;
    return pid;
}

}  // namespace

std::string locateProgram(const std::string& name) {
    return searchProgram(name, isExecutableFile);
}

std::error_code programRefusal(const std::string& name) {
    std::error_code reason;
    searchProgram(name, [&reason](const std::string& candidate) {
        struct stat info;
        if (::stat(candidate.c_str(), &info) != 0) return false;
        if (S_ISDIR(info.st_mode)) {
            reason = std::make_error_code(std::errc::is_a_directory);
        } else if (::access(candidate.c_str(), X_OK) != 0) {
            reason = lastError();
        } else {
            return false;
        }
        return true;
    });
    return reason;
}

SpawnedChild spawnChild(const SpawnRequest& request) {
    SpawnedChild child;
    // execv takes its words writable.
    std::vector<std::string> words = request.arguments;
    std::vector<char*> arguments;
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);

    Pipe toChild, fromChild, failure;
    for (Pipe* pipe : {&toChild, &fromChild, &failure}) {
        child.error = pipe->open();
        if (child.error) return child;
    }
#ifdef F_SETPIPE_SZ
    // Past the system's limit for one pipe, or the user's for all, the pipe keeps its
    // size: slower, never wrong.
    ::fcntl(static_cast<int>(fromChild.readEnd.get()), F_SETPIPE_SZ, int{serverOutputPipeBytes});
#endif
    int nice = niceForPriority(request.priorityClass, request.threadPriority);
    const char* directory =
        request.workingDirectory.empty() ? nullptr : request.workingDirectory.c_str();

    const int output = static_cast<int>(fromChild.writeEnd.get());
    const pid_t pid = startChild({.input = static_cast<int>(toChild.readEnd.get()),
                                  .output = output,
                                  .error = request.ownStandardError ? STDERR_FILENO : output,
                                  .failureReport = static_cast<int>(failure.writeEnd.get()),
                                  .descriptors = descriptorLimit(),
                                  .directory = directory,
                                  .nice = nice,
                                  .program = request.program.c_str(),
                                  .arguments = arguments.data()});
    if (pid < 0) {
        child.error = lastError();
        return child;
    }
    failure.writeEnd.reset();
    ChildReport said;
    for (;;) {
        ssize_t got = ::read(static_cast<int>(failure.readEnd.get()), &said, sizeof said);
        if (got < 0 && errno == EINTR) continue;
        if (got != static_cast<ssize_t>(sizeof said)) break;
        std::error_code childError(said.reason, std::system_category());
        if (said.kind == ChildReport::priorityRefused) {
            child.priorityRefused = childError;
            continue;
        }
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        child.error = childError;
        return child;
    }
    child.process.id.value = static_cast<std::uint32_t>(pid);
    child.stdoutRead = std::move(fromChild.readEnd);
    child.stdinWrite = std::move(toChild.writeEnd);
    return child;
}

std::string missingInterpreter(const std::string& program) {
    OpenedFile script = openForReading(program);
    if (script.error) return {};
    // The kernel reads no more of the first line than this either.
    char head[256];
    long got = readFile(script.handle.get(), head, sizeof head);
    std::string_view line(head, got > 0 ? static_cast<std::size_t>(got) : 0);
    if (!line.starts_with("#!")) return {};
    line = line.substr(2, line.find('\n') - 2);
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    std::string interpreter(line.substr(start, line.find_first_of(" \t", start) - start));
    struct stat info;
    return ::stat(interpreter.c_str(), &info) == 0 ? std::string() : interpreter;
}

std::error_code folderProblem(const std::string& name) {
    if (name.empty()) return {};
    struct stat info;
    if (::stat(name.c_str(), &info) != 0) return lastError();
    if (!S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::not_a_directory);
    return {};
}

}  // namespace varimux::platform
