#include <mutex>

#include "platform/handle_win32.h"
#include "platform/io.h"
#include "platform/priority_win32.h"
#include "platform/process.h"
#include "platform/system_error.h"

namespace varimux::platform {

const char* const executableSuffix = ".exe";
const bool programSplitsItsCommandLine = true;

bool isPathSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string fullPathName(const std::string& name) {
    // Asked once for the size it needs, so no path is too long for a buffer of ours.
    DWORD size = ::GetFullPathNameA(name.c_str(), 0, nullptr, nullptr);
    if (size == 0) return {};
    std::string full(size, '\0');
    DWORD length = ::GetFullPathNameA(name.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return {};
    full.resize(length);
    return full;
}

bool programFileExists(const std::string& name) {
    DWORD attributes = ::GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Found where CreateProcessA would look for it.
std::string locateProgram(const std::string& name) {
    if (name.empty()) return {};
    DWORD size = ::SearchPathA(nullptr, name.c_str(), executableSuffix, 0, nullptr, nullptr);
    if (size == 0) return {};
    std::string found(size, '\0');
    DWORD length =
        ::SearchPathA(nullptr, name.c_str(), executableSuffix, size, found.data(), nullptr);
    if (length == 0 || length >= size) return {};
    found.resize(length);
    return programFileExists(found) ? found : std::string();
}

// What is there and cannot run makes the start fail as a missing file does.
std::error_code programRefusal(const std::string&) {
    return {};
}

namespace {

// The standard handles belong to the whole process: two starts at once would hand each
// other's pipes to their children.
std::mutex standardHandlesLock;

// Varimux's own standard handles, put back however a start ends.
class SavedStandardHandles {
  public:
    SavedStandardHandles()
        : output(::GetStdHandle(STD_OUTPUT_HANDLE)),
          input(::GetStdHandle(STD_INPUT_HANDLE)),
          error(::GetStdHandle(STD_ERROR_HANDLE)) {}
    ~SavedStandardHandles() { restore(); }
    SavedStandardHandles(const SavedStandardHandles&) = delete;
    SavedStandardHandles& operator=(const SavedStandardHandles&) = delete;

    void restore() {
        ::SetStdHandle(STD_INPUT_HANDLE, input);
        ::SetStdHandle(STD_OUTPUT_HANDLE, output);
        ::SetStdHandle(STD_ERROR_HANDLE, error);
    }

  private:
    HANDLE output;
    HANDLE input;
    HANDLE error;
};

// A pipe whose ends a child inherits; Varimux keeps a private copy of one of them. The
// size is a hint to the system; 0 takes its default.
bool createInheritablePipe(OwnedHandle& readEnd, OwnedHandle& writeEnd, DWORD bytes = 0) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE ends[2];
    if (!::CreatePipe(&ends[0], &ends[1], &inheritable, bytes)) return false;
    readEnd.reset(fromWin32(ends[0]));
    writeEnd.reset(fromWin32(ends[1]));
    return true;
}

// Replaces an inheritable handle by a copy the child does not get.
bool keepPrivately(OwnedHandle& inheritable, OwnedHandle& kept) {
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), toWin32(inheritable.get()), ::GetCurrentProcess(),
                           &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        return false;
    }
    kept.reset(fromWin32(copy));
    inheritable.reset();
    return true;
}

// A copy of one of Varimux's handles for the child being started: Varimux's own stays
// uninherited, so no later child gets it unasked.
bool inheritableCopy(Handle handle, OwnedHandle& copy) {
    HANDLE made = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), toWin32(handle), ::GetCurrentProcess(), &made, 0,
                           TRUE, DUPLICATE_SAME_ACCESS)) {
        return false;
    }
    copy.reset(fromWin32(made));
    return true;
}

}  // namespace

SpawnedChild spawnChild(const SpawnRequest& request) {
    std::lock_guard<std::mutex> hold(standardHandlesLock);
    SavedStandardHandles saved;
    SpawnedChild child;
    // Read at once: the cleanup on the way out makes calls that may change it.
    auto failed = [] {
        SpawnedChild none;
        none.error = lastError();
        return none;
    };

    OwnedHandle outputRead, childOutput;
    if (!createInheritablePipe(outputRead, childOutput, relayPipeBytes)) return failed();
    if (!::SetStdHandle(STD_OUTPUT_HANDLE, toWin32(childOutput.get()))) return failed();
    if (!keepPrivately(outputRead, child.stdoutRead)) return failed();

    OwnedHandle childInput, inputWrite;
    if (!createInheritablePipe(childInput, inputWrite)) return failed();
    if (!::SetStdHandle(STD_INPUT_HANDLE, toWin32(childInput.get()))) return failed();
    OwnedHandle privateInput;
    if (!keepPrivately(inputWrite, privateInput)) return failed();
    child.stdinWrite = std::make_shared<CancellableWrite>(std::move(privateInput));

    OwnedHandle childError;
    if (request.ownStandardError && !inheritableCopy(standardError(), childError)) return failed();

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = toWin32(childInput.get());
    startup.hStdOutput = toWin32(childOutput.get());
    startup.hStdError = toWin32(request.ownStandardError ? childError.get() : childOutput.get());

    const char* directory =
        request.workingDirectory.empty() ? nullptr : request.workingDirectory.c_str();
    // The child runs only once it is in its job, so every process it starts is there
    // too and a hard stop ends them all. A system that refuses the job still gets the
    // child, which a hard stop then ends alone.
    OwnedHandle job(fromWin32(::CreateJobObjectA(nullptr, nullptr)));
    PROCESS_INFORMATION created{};
    // CreateProcessA may write into the command line it is given.
    std::string commandLine = request.commandLine;
    if (!::CreateProcessA(request.program.empty() ? nullptr : request.program.c_str(),
                          commandLine.data(), nullptr, nullptr, TRUE,
                          toWin32(request.priorityClass) | CREATE_NEW_PROCESS_GROUP |
                              DETACHED_PROCESS | CREATE_SUSPENDED,
                          nullptr, directory, &startup, &created)) {
        return failed();
    }
    if (job && !::AssignProcessToJobObject(toWin32(job.get()), created.hProcess)) job.reset();
    ::ResumeThread(created.hThread);
    // Some systems (Wine among them) ignore a priority class in the creation flags.
    if (!::SetPriorityClass(created.hProcess, toWin32(request.priorityClass)) ||
        !::SetThreadPriority(created.hThread, request.threadPriority)) {
        child.priorityRefused = lastError();
    }

    saved.restore();
    childInput.reset();
    childOutput.reset();
    childError.reset();

    child.process.process = fromWin32(created.hProcess);
    child.process.thread = fromWin32(created.hThread);
    child.process.job = job.release();
    child.process.id.value = created.dwProcessId;
    return child;
}

// Windows starts no script by a "#!" line.
std::string missingInterpreter(const std::string&) {
    return {};
}

std::error_code folderProblem(const std::string& name) {
    if (name.empty()) return {};
    DWORD attributes = ::GetFileAttributesA(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return lastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::error_code(ERROR_DIRECTORY, std::system_category());
    return {};
}

}  // namespace varimux::platform
