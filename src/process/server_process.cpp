#include "process/server_process.h"

#include "platform/priority.h"
#include "platform/process.h"
#include "rules/text_utils.h"

namespace varimux {

namespace {

constexpr std::size_t maxPath = 260;

// Blanks in the sense of cutting a command line back: every byte up to the space, and
// every byte from 128 up (signed, they are negative).
bool isCutBlank(char c) {
    return static_cast<signed char>(c) <= 32;
}

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           equalsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

std::string resolveProgramDirectory(const std::string& commandLine) {
    std::string work = platform::fullPathName(commandLine);
    if (work.empty() || work.size() >= maxPath) return {};
    const std::string suffix = platform::executableSuffix;
    for (;;) {
        std::string candidate = work;
        if (!endsWithIgnoringCase(candidate, suffix)) candidate += suffix;
        if (candidate.size() > maxPath - 1) return {};
        if (platform::programFileExists(candidate)) {
            std::string found = platform::fullPathName(candidate);
            std::size_t separator = found.size();
            while (separator > 0 && !platform::isPathSeparator(found[separator - 1]))
                --separator;
            return separator == 0 ? std::string() : found.substr(0, separator);
        }
        std::size_t blank = work.size();
        while (blank > 0 && !isCutBlank(work[blank - 1]))
            --blank;
        if (blank == 0) return {};
        work.resize(blank - 1);
    }
}

ServerProcess::ServerProcess()
    : serverPriorityClass(platform::currentPriorityClass()),
      serverThreadPriority(platform::currentThreadPriority()) {}

ServerProcess::~ServerProcess() {
    stop(false);
}

std::uint32_t ServerProcess::start(const std::string& commandLine) {
    std::lock_guard<std::mutex> hold(lifecycle);
    std::optional<platform::SpawnedChild> spawned =
        platform::spawnChild({commandLine, resolveProgramDirectory(commandLine),
                              serverPriorityClass, serverThreadPriority});
    if (!spawned) return 0;
    std::uint32_t processId = spawned->process.processId().value;
    {
        std::lock_guard<std::mutex> holdChild(childLock);
        child = std::move(spawned->process);
    }
    lastProcessId = processId;
    output = std::move(spawned->stdoutRead);
    auto newInput = std::make_shared<platform::CancellableWrite>(std::move(spawned->stdinWrite));
    std::lock_guard<std::mutex> holdInput(inputLock);
    input = std::move(newInput);
    // The stopped server had its input until now; a new one has taken its place.
    closeStoppedInput();
    return processId;
}

std::optional<int> ServerProcess::stop(bool hard, std::uint32_t waitMs) {
    std::lock_guard<std::mutex> hold(lifecycle);
    std::optional<int> status;
    if (child) {
        // Waited for outside childLock: the child stays held, so a signal meanwhile
        // still reaches it and nothing else.
        child.wait(waitMs);
        std::lock_guard<std::mutex> holdChild(childLock);
        if (hard) child.terminateGroup();
        status = child.exitStatus();
        child.release();
    }
    std::lock_guard<std::mutex> holdInput(inputLock);
    if (input) stoppedInput = std::move(input);
    return status;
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

void ServerProcess::setPriorityClass(std::uint32_t priorityClass) {
    std::lock_guard<std::mutex> hold(lifecycle);
    child.setPriorityClass(priorityClass);
    serverPriorityClass = priorityClass;
}

void ServerProcess::setThreadPriority(int priority) {
    std::lock_guard<std::mutex> hold(lifecycle);
    child.setThreadPriority(priority);
    serverThreadPriority = priority;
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
    return current && current->writeAll(bytes, written);
}

}  // namespace varimux
