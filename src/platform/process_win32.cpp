#include <mutex>

#include "platform/handle_win32.h"
#include "platform/process.h"

namespace varimux::platform {

const char* const executableSuffix = ".exe";

bool isPathSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string fullPathName(const std::string& name) {
    char full[MAX_PATH];
    DWORD length = ::GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) return {};
    return std::string(full, length);
}

bool programFileExists(const std::string& name) {
    DWORD attributes = ::GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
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

// A pipe whose ends a child inherits; Varimux keeps a private copy of one of them.
bool createInheritablePipe(OwnedHandle& readEnd, OwnedHandle& writeEnd) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE ends[2];
    if (!::CreatePipe(&ends[0], &ends[1], &inheritable, 0)) return false;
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

}  // namespace

std::optional<SpawnedChild> spawnChild(const SpawnRequest& request) {
    std::lock_guard<std::mutex> hold(standardHandlesLock);
    SavedStandardHandles saved;
    SpawnedChild child;

    OwnedHandle outputRead, childOutput;
    if (!createInheritablePipe(outputRead, childOutput)) return std::nullopt;
    if (!::SetStdHandle(STD_OUTPUT_HANDLE, toWin32(childOutput.get()))) return std::nullopt;
    if (!keepPrivately(outputRead, child.stdoutRead)) return std::nullopt;

    OwnedHandle childInput, inputWrite;
    if (!createInheritablePipe(childInput, inputWrite)) return std::nullopt;
    if (!::SetStdHandle(STD_INPUT_HANDLE, toWin32(childInput.get()))) return std::nullopt;
    if (!keepPrivately(inputWrite, child.stdinWrite)) return std::nullopt;

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = toWin32(childInput.get());
    startup.hStdOutput = toWin32(childOutput.get());
    startup.hStdError = toWin32(childOutput.get());

    // CreateProcessA may write into the command line it is given.
    std::string commandLine = request.commandLine;
    const char* directory =
        request.workingDirectory.empty() ? nullptr : request.workingDirectory.c_str();
    // The child runs only once it is in its job, so every process it starts is there
    // too and a hard stop ends them all. A system that refuses the job still gets the
    // child, which a hard stop then ends alone.
    OwnedHandle job(fromWin32(::CreateJobObjectA(nullptr, nullptr)));
    PROCESS_INFORMATION created{};
    if (!::CreateProcessA(
            nullptr, commandLine.data(), nullptr, nullptr, TRUE,
            request.priorityClass | CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS | CREATE_SUSPENDED,
            nullptr, directory, &startup, &created)) {
        return std::nullopt;
    }
    if (job && !::AssignProcessToJobObject(toWin32(job.get()), created.hProcess)) job.reset();
    ::ResumeThread(created.hThread);
    // Some systems (Wine among them) ignore a priority class in the creation flags.
    ::SetPriorityClass(created.hProcess, request.priorityClass);
    ::SetThreadPriority(created.hThread, request.threadPriority);

    saved.restore();
    childInput.reset();
    childOutput.reset();

    child.process.process = fromWin32(created.hProcess);
    child.process.thread = fromWin32(created.hThread);
    child.process.job = job.release();
    child.process.id.value = created.dwProcessId;
    child.process.mainThreadId.value = created.dwThreadId;
    return child;
}

}  // namespace varimux::platform
