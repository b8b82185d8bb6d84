/*
 * Starts a test program on Windows with CreateProcessA, with anonymous pipes as its standard
 * handles. The words are quoted into one command line that the program's runtime splits back into
 * the same words. The child gets the inheritable ends of the pipes, while the test keeps the other
 * ends, marked as not inheritable, in input, output and errors. wait caches the exit code, and
 * kill and the destructor both rely on that cache.
 */
#include <windows.h>

#include <chrono>
#include <mutex>
#include <stdexcept>

#include "launched_process.h"

namespace varimux::testing {

namespace {

// How long a program may take to end by itself once its pipes are closed.
constexpr DWORD leavePatienceMs = 60000;

// Inheritable pipe ends exist only while this is held, so two starts at once cannot hand
// each other's pipes to their programs.
std::mutex inheritanceLock;

// Handles are kept in intptr_t fields, and -1 in a field means that no handle is held.
HANDLE asHandle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

std::intptr_t fromHandle(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}

// Setting the field to -1 makes a second close do nothing.
void closeEnd(std::intptr_t& end) {
    if (end != -1) ::CloseHandle(asHandle(end));
    end = -1;
}

// The quoting that CommandLineToArgvW and the C runtime read back: backslashes count
// only before a quote.
std::string quoted(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) return word;
    std::string text = "\"";
    std::size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled plus one, to escape the quote itself. Backslashes
        // before any other character stay as they are.
        text.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    // Backslashes at the end are doubled, because the closing quote follows them.
    text.append(backslashes * 2, '\\');
    return text + "\"";
}

// A failed ReadFile gives 0, the same as end of stream. This is what happens once the writer's end
// of the pipe is closed.
std::size_t readSome(std::intptr_t end, char* buffer, std::size_t capacity) {
    DWORD got = 0;
    if (end == -1 ||
        !::ReadFile(asHandle(end), buffer, static_cast<DWORD>(capacity), &got, nullptr))
        return 0;
    return got;
}

}  // namespace

LaunchedProcess::LaunchedProcess(const std::vector<std::string>& words,
                                 const std::filesystem::path& folder) {
    std::string commandLine;
    for (const std::string& word : words)
        commandLine += (commandLine.empty() ? "" : " ") + quoted(word);
    std::string directory = folder.string();

    // The lock is held until CreateProcessA returns, because inheritance happens at that call.
    // With bInheritHandles TRUE, the call hands over every inheritable handle that exists at that
    // moment.
    std::lock_guard<std::mutex> hold(inheritanceLock);
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE childInput, inputWrite, outputRead, childOutput, errorsRead, childErrors;
    if (!::CreatePipe(&childInput, &inputWrite, &inheritable, 0))
        throw std::runtime_error("no pipe");
    ::CreatePipe(&outputRead, &childOutput, &inheritable, 0);
    ::CreatePipe(&errorsRead, &childErrors, &inheritable, 0);
    // The test's own ends must not be inherited. A child holding the write end of its own input
    // would never see end of file on it.
    for (HANDLE mine : {inputWrite, outputRead, errorsRead})
        ::SetHandleInformation(mine, HANDLE_FLAG_INHERIT, 0);
    input = fromHandle(inputWrite);
    output = fromHandle(outputRead);
    errors = fromHandle(errorsRead);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = childErrors;
    PROCESS_INFORMATION created{};
    // Passing the program name as the first argument means Windows does no path search for it.
    // DETACHED_PROCESS starts it without a console.
    BOOL started = ::CreateProcessA(words[0].c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                    CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS, nullptr,
                                    directory.c_str(), &startup, &created);
    DWORD reason = started ? 0 : ::GetLastError();
    // The parent closes the child's ends, so end of file on output arrives once the child and
    // anything it started have closed theirs.
    for (HANDLE theirs : {childInput, childOutput, childErrors})
        ::CloseHandle(theirs);
    if (!started) {
        closeInput();
        closeOutput();
        closeEnd(errors);
        throw std::runtime_error(words[0] + " did not start: error " + std::to_string(reason));
    }
    ::CloseHandle(created.hThread);
    process = fromHandle(created.hProcess);
    id = created.dwProcessId;
}

LaunchedProcess::~LaunchedProcess() {
    closeInput();
    closeOutput();
    closeEnd(errors);
    // If the program never started, no process handle exists, so there is nothing to wait for or
    // close.
    if (process == -1) return;
    if (!wait(std::chrono::milliseconds(leavePatienceMs))) kill();
    ::CloseHandle(asHandle(process));
}

void LaunchedProcess::kill() {
    if (exitCode) return;
    ::TerminateProcess(asHandle(process), 1);
    ::WaitForSingleObject(asHandle(process), INFINITE);
    exitCode = 1;
}

bool LaunchedProcess::write(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD put = 0;
        // Writing after closeInput, or to a pipe whose reader has gone, gives false.
        if (input == -1 || !::WriteFile(asHandle(input), bytes.data(),
                                        static_cast<DWORD>(bytes.size()), &put, nullptr)) {
            return false;
        }
        bytes.remove_prefix(put);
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
    if (output == -1) return true;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        DWORD available = 0;
        // A failed peek means the pipe is broken, so this counts as ready and the read that
        // follows returns 0. Otherwise the loop polls every millisecond until data arrives or the
        // deadline passes.
        if (!::PeekNamedPipe(asHandle(output), nullptr, 0, nullptr, &available, nullptr) ||
            available != 0)
            return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::Sleep(1);
    }
}

std::size_t LaunchedProcess::readErrors(char* buffer, std::size_t capacity) {
    return readSome(errors, buffer, capacity);
}

void LaunchedProcess::closeOutput() {
    closeEnd(output);
}

std::optional<int> LaunchedProcess::wait(std::chrono::milliseconds patience) {
    // A code that is already stored is returned, including the 1 that kill sets.
    if (exitCode) return exitCode;
    if (::WaitForSingleObject(asHandle(process), static_cast<DWORD>(patience.count())) !=
        WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(asHandle(process), &code);
    exitCode = static_cast<int>(code);
    return exitCode;
}

}  // namespace varimux::testing
