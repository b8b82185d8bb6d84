#include "process/server_process.h"

#include <algorithm>
#include <cstdint>

#include "platform/priority.h"
#include "platform/process.h"
#include "process/command_start.h"
#include "process/program_file.h"

namespace varimux {

ServerProcess::ServerProcess()
    : serverPriorityClass(platform::currentPriorityClass()),
      serverThreadPriority(platform::currentThreadPriority()) {}

ServerProcess::~ServerProcess() {
    stop(false, std::chrono::milliseconds(0));
}

void ServerProcess::setWorkingFolder(std::string folder) {
    std::lock_guard<std::mutex> hold(lifecycle);
    workingFolder = std::move(folder);
}

void ServerProcess::setOwnStandardError(bool own) {
    std::lock_guard<std::mutex> hold(lifecycle);
    ownStandardError = own;
}

ServerStart ServerProcess::start(const ServerCommand& command) {
    std::lock_guard<std::mutex> hold(lifecycle);
    CommandStart start = commandStart(command, findProgramFile(command.text()), workingFolder);
    if (start.error) return {0, start.error, {}};
    start.request.priorityClass = serverPriorityClass;
    start.request.threadPriority = serverThreadPriority;
    start.request.ownStandardError = ownStandardError;
    platform::SpawnedChild spawned = platform::spawnChild(start.request);
    if (spawned.error) return {0, spawned.error, {}};
    const ServerStart started{spawned.process.processId().value, {}, spawned.priorityRefused};
    {
        std::lock_guard<std::mutex> holdChild(childLock);
        child = std::move(spawned.process);
    }
    lastProcessId = started.processId;
    output = std::move(spawned.stdoutRead);
    std::shared_ptr<platform::CancellableWrite> newInput = std::move(spawned.stdinWrite);
    std::lock_guard<std::mutex> holdInput(inputLock);
    input = std::move(newInput);
    // The stopped server had its input until now; a new one has taken its place.
    closeStoppedInput();
    return started;
}

ServerStop ServerProcess::stop(bool hard, std::chrono::milliseconds grace) {
    std::lock_guard<std::mutex> hold(lifecycle);
    ServerStop stopped;
    if (child) {
        // Waited for outside childLock: the child stays held, so a signal meanwhile
        // still reaches it and nothing else.
        child.wait(static_cast<std::uint32_t>(std::max<std::chrono::milliseconds::rep>(
            0, std::min<std::chrono::milliseconds::rep>(grace.count(), UINT32_MAX))));
        std::lock_guard<std::mutex> holdChild(childLock);
        if (hard) child.terminateGroup();
        stopped.status = child.exitStatus();
        if (!stopped.status) stopped.letGoProcessId = child.processId().value;
        child.release();
    }
    std::lock_guard<std::mutex> holdInput(inputLock);
    if (input) stoppedInput = std::move(input);
    return stopped;
}

void ServerProcess::terminateNow() const {
    // Only the kill: a stop may be waiting for the child on main's thread, and sees the
    // end itself.
    std::lock_guard<std::mutex> hold(childLock);
    child.killGroup();
}

void ServerProcess::closeInput() {
    std::lock_guard<std::mutex> hold(inputLock);
    // A write blocked on a server that reads nothing would keep the pipe open.
    if (input) input->cancel();
    input.reset();
    closeStoppedInput();
}

void ServerProcess::closeStoppedInput() {
    if (stoppedInput) stoppedInput->cancel();
    stoppedInput.reset();
}

bool ServerProcess::passControlSignal(platform::ControlType type) const {
    std::lock_guard<std::mutex> hold(childLock);
    if (!child) return false;
    child.sendControlSignal(type);
    return true;
}

std::error_code ServerProcess::setPriorityClass(platform::PriorityClass priorityClass) {
    std::lock_guard<std::mutex> hold(lifecycle);
    std::error_code refused = child.setPriorityClass(serverPriorityClass, priorityClass);
    serverPriorityClass = priorityClass;
    return refused;
}

std::error_code ServerProcess::setThreadPriority(int priority) {
    std::lock_guard<std::mutex> hold(lifecycle);
    std::error_code refused = child.setThreadPriority(serverPriorityClass, priority);
    serverThreadPriority = priority;
    return refused;
}

platform::OwnedHandle ServerProcess::takeOutput() {
    std::lock_guard<std::mutex> hold(lifecycle);
    return std::move(output);
}

bool ServerProcess::writeInput(std::string_view bytes) const {
    std::shared_ptr<platform::CancellableWrite> current;
    {
        std::lock_guard<std::mutex> hold(inputLock);
        current = input;
    }
    return current && current->writeAll(bytes);
}

}  // namespace varimux
