#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <vector>

// The server's start asks the C library's spawn for all it needs: a session of its own,
// its folder, and no descriptor of Varimux's left open. glibc has each since 2.34.
#if !defined(__GLIBC__) || __GLIBC__ < 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ < 34)
#error "posix_spawn with POSIX_SPAWN_SETSID, addchdir_np and addclosefrom_np is needed"
#endif

#include "platform/files.h"
#include "platform/io.h"
#include "platform/non_blocking_posix.h"
#include "platform/process.h"
#include "platform/pseudo_terminal_posix.h"
#include "platform/system_error.h"

namespace varimux::platform {

const char* const executableSuffix = "";
const bool programSplitsItsCommandLine = false;

namespace {
// Where execvp and shells send a program file that has no "#!" line.
constexpr const char* shellProgram = "/bin/sh";
}  // namespace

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

std::error_code fromResult(int result) {
    return std::error_code(result, std::system_category());
}

// The attributes and the file actions of one start, given back however it ends.
struct SpawnPlan {
    SpawnPlan() {
        ::posix_spawnattr_init(&attributes);
        ::posix_spawn_file_actions_init(&actions);
    }
    ~SpawnPlan() {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    SpawnPlan(const SpawnPlan&) = delete;
    SpawnPlan& operator=(const SpawnPlan&) = delete;

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
};

// A session of its own, so no controlling terminal but one made for it: a server that
// opens /dev/tty gets an error instead of being stopped for reading a terminal that is
// not its own, and the terminal's Ctrl+C and Ctrl+Z reach Varimux alone, which passes
// them on with killpg (the session's process group has the child's id). Every signal at
// its default and none blocked, whatever Varimux has set for its own.
std::error_code setAttributes(posix_spawnattr_t& attributes) {
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    int failed = ::posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (failed == 0) failed = ::posix_spawnattr_setsigmask(&attributes, &none);
    if (failed == 0) failed = ::posix_spawnattr_setsigdefault(&attributes, &all);
    return fromResult(failed);
}

struct ChildFiles {
    int input;
    int output;
    int error;
    const char* directory;  // null: Varimux's own
    // A terminal the child opens as its standard input and its controlling terminal,
    // which the first terminal a session's leader opens becomes; null: none.
    const char* terminal = nullptr;
};

std::error_code setFileActions(posix_spawn_file_actions_t& actions, const ChildFiles& files) {
    int failed = 0;
    if (files.terminal != nullptr)
        failed =
            ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, files.terminal, O_RDWR, 0);
    if (failed == 0)
        failed = ::posix_spawn_file_actions_adddup2(&actions, files.input, STDIN_FILENO);
    if (failed == 0)
        failed = ::posix_spawn_file_actions_adddup2(&actions, files.output, STDOUT_FILENO);
    // Varimux's own standard error is already the child's.
    if (failed == 0 && files.error != STDERR_FILENO)
        failed = ::posix_spawn_file_actions_adddup2(&actions, files.error, STDERR_FILENO);
    // Descriptors Varimux inherited from its own parent are not the server's business.
    if (failed == 0)
        failed = ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // A server in some other folder than the one asked for would read and write the
    // wrong files: the start fails instead, as CreateProcess's does.
    if (failed == 0 && files.directory != nullptr)
        failed = ::posix_spawn_file_actions_addchdir_np(&actions, files.directory);
    return fromResult(failed);
}

// The C library starts the child on a clone that borrows Varimux's memory until the exec
// (no page tables copied, none faulted in) and returns the exec's own reason when it fails.
std::error_code spawn(pid_t& pid, const char* program, std::vector<std::string> words,
                      const SpawnPlan& plan) {
    std::vector<char*> arguments;
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    return fromResult(
        ::posix_spawn(&pid, program, &plan.actions, &plan.attributes, arguments.data(), environ));
}

// As much of a file's start as the kernel reads of a "#!" line; empty when unreadable.
std::string fileHead(const std::string& path) {
    OpenedFile file = openForReading(path);
    if (file.error) return {};
    char head[256];
    long got = readFile(file.handle.get(), head, sizeof head);
    return std::string(head, got > 0 ? static_cast<std::size_t>(got) : 0);
}

// A file the system cannot run is a script without "#!" unless it looks like a binary
// program: the ELF mark, or a NUL in its first line. Shells hand the first kind to
// themselves and refuse the second with the system's "Exec format error".
bool isScriptWithoutInterpreterLine(const std::string& program) {
    const std::string head = fileHead(program);
    if (head.starts_with("\177ELF")) return false;
    return head.substr(0, head.find('\n')).find('\0') == std::string::npos;
}

// The words that run a script without "#!" with the shell, as execvp runs it.
std::vector<std::string> shellWords(const std::string& program,
                                    const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {shellProgram, program};
    if (!arguments.empty()) words.insert(words.end(), arguments.begin() + 1, arguments.end());
    return words;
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

namespace {

// Starts the program on the files; its id, and the child's priorities.
void startOn(const SpawnRequest& request, ChildFiles files, pid_t& pid, SpawnedChild& child) {
    files.directory = request.workingDirectory.empty() ? nullptr : request.workingDirectory.c_str();
    SpawnPlan plan;
    child.error = setAttributes(plan.attributes);
    if (!child.error) child.error = setFileActions(plan.actions, files);
    if (child.error) return;
    child.error = spawn(pid, request.program.c_str(), request.arguments, plan);
    if (child.error == std::errc::executable_format_error &&
        isScriptWithoutInterpreterLine(request.program)) {
        child.error =
            spawn(pid, shellProgram, shellWords(request.program, request.arguments), plan);
    }
    if (child.error) return;
    // Given from here, once the child runs: for that moment it has Varimux's priority.
    // The main thread's id is the process's.
    child.priorityRefused =
        setThreadPriority(static_cast<Handle>(pid), request.priorityClass, request.threadPriority);
}

SpawnedChild spawnOnPipes(const SpawnRequest& request, pid_t& pid) {
    SpawnedChild child;
    Pipe toChild, fromChild;
    for (Pipe* pipe : {&toChild, &fromChild}) {
        child.error = pipe->open();
        if (child.error) return child;
    }
    for (Pipe* pipe : {&toChild, &fromChild}) {
        // Past the system's limit for one pipe, or the user's for all, the pipe keeps its
        // size: slower, never wrong.
        ::fcntl(static_cast<int>(pipe->readEnd.get()), F_SETPIPE_SZ, int{relayPipeBytes});
    }
    // Varimux's own end, which nobody else shares: its reads are tried before any wait
    // (see CancellableRead).
    setNonBlocking(static_cast<int>(fromChild.readEnd.get()));
    const int input = static_cast<int>(toChild.readEnd.get());
    child.stdinWrite = std::make_shared<CancellableWrite>(std::move(toChild.writeEnd));
    child.error = child.stdinWrite->open();
    if (child.error) return child;
    const int output = static_cast<int>(fromChild.writeEnd.get());
    startOn(request,
            {.input = input,
             .output = output,
             .error = request.ownStandardError ? STDERR_FILENO : output,
             .directory = nullptr},
            pid, child);
    if (!child.error) child.stdoutRead = std::move(fromChild.readEnd);
    return child;
}

SpawnedChild spawnOnTerminal(const SpawnRequest& request, pid_t& pid) {
    SpawnedChild child;
    OpenedTerminal opened = openServerTerminal();
    child.error = opened.error;
    if (child.error) return child;
    child.stdinWrite = std::move(opened.input);
    startOn(request,
            {.input = STDIN_FILENO,
             .output = STDIN_FILENO,
             .error = request.ownStandardError ? STDERR_FILENO : STDIN_FILENO,
             .directory = nullptr,
             .terminal = opened.deviceName.c_str()},
            pid, child);
    if (child.error) return child;
    child.stdoutRead = std::move(opened.output);
    child.terminal = std::move(opened.terminal);
    return child;
}

}  // namespace

SpawnedChild spawnChild(const SpawnRequest& request) {
    pid_t pid = 0;
    SpawnedChild child =
        request.ownTerminal ? spawnOnTerminal(request, pid) : spawnOnPipes(request, pid);
    if (!child.error) child.process.id.value = static_cast<std::uint32_t>(pid);
    return child;
}

std::string missingInterpreter(const std::string& program) {
    const std::string head = fileHead(program);
    std::string_view line = head;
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
