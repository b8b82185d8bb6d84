#include "process/server_process.h"

#include "platform/io.h"
#include "platform/priority.h"
#include "platform/process.h"
#include "process/program_file.h"

namespace varimux {

ServerProcess::ServerProcess()
    : serverPriorityClass(platform::currentPriorityClass()),
      serverThreadPriority(platform::currentThreadPriority()) {}

ServerProcess::~ServerProcess() {
    stop(false);
}

void ServerProcess::setWorkingFolder(std::string folder) {
    std::lock_guard<std::mutex> hold(lifecycle);
    workingFolder = std::move(folder);
}

std::uint32_t ServerProcess::start(const platform::ServerCommand& command,
                                   std::error_code& reason) {
    std::lock_guard<std::mutex> hold(lifecycle);
    std::optional<ProgramFile> program = findProgramFile(command.text());
    platform::SpawnRequest request{command, {}, {}, workingFolder, serverPriorityClass,
                                   serverThreadPriority};
    if (program) {
        request.programFile = program->path;
        request.textAfterProgram = program->rest;
        if (workingFolder.empty()) request.workingDirectory = program->directory;
    }
    std::optional<platform::SpawnedChild> child = platform::spawnChild(request, reason);
    if (!child) return 0;
    process = child->process;
    thread = child->thread;
    lastProcessId = child->processId;
    startPriorityRefused = child->priorityRefused;
    output = std::move(child->stdoutRead);
    auto newInput = std::make_shared<const platform::OwnedHandle>(std::move(child->stdinWrite));
    std::lock_guard<std::mutex> holdInput(inputLock);
    input = std::move(newInput);
    // The stopped server had its input until now; a new one has taken its place.
    stoppedInput.reset();
    return child->processId;
}

void ServerProcess::stop(bool hard) {
    std::lock_guard<std::mutex> hold(lifecycle);
    if (process != platform::noHandle) {
        platform::WaitOutcome outcome = platform::waitForChild(process, stopWaitMs);
        if (hard && outcome == platform::WaitOutcome::timedOut) platform::terminateChild(process);
        platform::releaseChild(process, thread);
    }
    process = platform::noHandle;
    thread = platform::noHandle;
    std::lock_guard<std::mutex> holdInput(inputLock);
    if (input) stoppedInput = std::move(input);
}

std::error_code ServerProcess::setPriorityClass(platform::PriorityClass priorityClass) {
    std::lock_guard<std::mutex> hold(lifecycle);
    std::error_code refused;
    if (process != platform::noHandle)
        refused = platform::setPriorityClass(process, serverPriorityClass, priorityClass);
    serverPriorityClass = priorityClass;
    return refused;
}

std::error_code ServerProcess::setThreadPriority(int priority) {
    std::lock_guard<std::mutex> hold(lifecycle);
    std::error_code refused;
    if (thread != platform::noHandle)
        refused = platform::setThreadPriority(thread, serverPriorityClass, priority);
    serverThreadPriority = priority;
    return refused;
}

platform::OwnedHandle ServerProcess::takeOutput() {
    std::lock_guard<std::mutex> hold(lifecycle);
    return std::move(output);
}

bool ServerProcess::writeInput(std::string_view bytes) const {
    std::shared_ptr<const platform::OwnedHandle> current;
    {
        std::lock_guard<std::mutex> hold(inputLock);
        current = input;
    }
    return current && platform::writeAll(current->get(), bytes);
}

}  // namespace varimux
