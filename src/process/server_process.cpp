#include "process/server_process.h"

#include "platform/io.h"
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
    std::optional<platform::SpawnedChild> child =
        platform::spawnChild({commandLine, resolveProgramDirectory(commandLine),
                              serverPriorityClass, serverThreadPriority});
    if (!child) return 0;
    process = child->process;
    thread = child->thread;
    lastProcessId = child->processId;
    output = std::move(child->stdoutRead);
    auto newInput = std::make_shared<const platform::OwnedHandle>(std::move(child->stdinWrite));
    std::lock_guard<std::mutex> holdInput(inputLock);
    input = std::move(newInput);
    // The stopped server had its input until now; a new one has taken its place.
    stoppedInput.reset();
    return child->processId;
}

void ServerProcess::stop(bool hard, std::uint32_t waitMs) {
    std::lock_guard<std::mutex> hold(lifecycle);
    if (process != platform::noHandle) {
        platform::WaitOutcome outcome = platform::waitForChild(process, waitMs);
        if (hard && outcome == platform::WaitOutcome::timedOut) platform::terminateChild(process);
        platform::releaseChild(process, thread);
    }
    process = platform::noHandle;
    thread = platform::noHandle;
    std::lock_guard<std::mutex> holdInput(inputLock);
    if (input) stoppedInput = std::move(input);
}

void ServerProcess::closeInput() {
    std::lock_guard<std::mutex> hold(inputLock);
    input.reset();
    stoppedInput.reset();
}

void ServerProcess::setPriorityClass(std::uint32_t priorityClass) {
    std::lock_guard<std::mutex> hold(lifecycle);
    if (process != platform::noHandle) platform::setPriorityClass(process, priorityClass);
    serverPriorityClass = priorityClass;
}

void ServerProcess::setThreadPriority(int priority) {
    std::lock_guard<std::mutex> hold(lifecycle);
    if (thread != platform::noHandle) platform::setThreadPriority(thread, priority);
    serverThreadPriority = priority;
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
