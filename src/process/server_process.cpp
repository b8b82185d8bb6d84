/*
 * Owns the one server child and the state around it. A start turns a command into a spawn request
 * carrying the recorded working folder, priorities and ownership flags, then stores the child, its
 * terminal, its output and its input. Two locks split the work: lifecycle keeps starts, stop steps
 * and priority changes one at a time, while childLock guards only the child and its terminal for
 * short moments, so signals and kills need not wait out a stop's grace. Input sits behind a third
 * lock as shared pointers, swapped under it and used outside it.
 */
#include "process/server_process.h"

#include <algorithm>
#include <cstdint>

#include "platform/priority.h"
#include "platform/process.h"
#include "process/command_start.h"
#include "process/program_file.h"

namespace varimux {

namespace {

std::uint32_t graceInMilliseconds(std::chrono::milliseconds grace) {
    // Clamped to zero below and to one under waitForever above, so a negative grace does not wait
    // at all and a huge one never turns into waiting forever.
    return static_cast<std::uint32_t>(std::clamp<std::chrono::milliseconds::rep>(
        grace.count(), 0, platform::ChildProcess::waitForever - 1));
}

ServerEnd endOf(const platform::ChildProcess& child) {
    // A child with no exit status reports 0 here.
    return {child.exitStatus().value_or(0), child.endSignal()};
}

}  // namespace

ServerProcess::ServerProcess()
    : serverPriorityClass(platform::currentPriorityClass()),
      serverThreadPriority(platform::currentThreadPriority()) {}

ServerProcess::~ServerProcess() {
    closeInput();
    release();
}

void ServerProcess::setWorkingFolder(std::string folder) {
    std::lock_guard<std::mutex> hold(lifecycle);
    workingFolder = std::move(folder);
}

void ServerProcess::setOwnStandardError(bool own) {
    std::lock_guard<std::mutex> hold(lifecycle);
    ownStandardError = own;
}

void ServerProcess::setOwnTerminal(bool own) {
    std::lock_guard<std::mutex> hold(lifecycle);
    ownTerminal = own;
}

// All of start runs under lifecycle; a failed command or spawn returns before anything held is
// replaced, leaving the earlier child's state as it was.
ServerStart ServerProcess::start(const ServerCommand& command) {
    std::lock_guard<std::mutex> hold(lifecycle);
    CommandStart start = commandStart(command, findProgramFile(command.text()), workingFolder);
    if (start.error) return {0, start.error, {}};
    start.request.priorityClass = serverPriorityClass;
    start.request.threadPriority = serverThreadPriority;
    start.request.ownStandardError = ownStandardError;
    start.request.ownTerminal = ownTerminal;
    platform::SpawnedChild spawned = platform::spawnChild(start.request);
    if (spawned.error) return {0, spawned.error, {}};
    // The id is read while spawned still owns the process, before it moves into child.
    const ServerStart started{spawned.process.processId().value, {}, spawned.priorityRefused};
    {
        std::lock_guard<std::mutex> holdChild(childLock);
        child = std::move(spawned.process);
        // The terminal is copied here and moved into inputTerminal below, so the child's pointer
        // and the input's pointer share one terminal.
        terminal = spawned.terminal;
    }
    lastProcessId = started.processId;
    output = std::move(spawned.stdoutRead);
    std::shared_ptr<platform::CancellableWrite> newInput = std::move(spawned.stdinWrite);
    std::lock_guard<std::mutex> holdInput(inputLock);
    input = std::move(newInput);
    inputTerminal = std::move(spawned.terminal);
    return started;
}

void ServerProcess::closeInput() {
    std::lock_guard<std::mutex> hold(inputLock);
    // A write blocked on a server that reads nothing would keep the pipe open.
    if (input) input->cancel();
    // A terminal stays open for the output: its end of file stands for the closing.
    if (inputTerminal) inputTerminal->endInput();
    input.reset();
    inputTerminal.reset();
}

std::optional<ServerEnd> ServerProcess::waitForEnd(std::chrono::milliseconds grace) {
    std::lock_guard<std::mutex> hold(lifecycle);
    if (!child) return std::nullopt;
    // Waited for outside childLock: the child stays held, so a signal meanwhile still
    // reaches it and nothing else.
    if (child.wait(graceInMilliseconds(grace)) != platform::WaitOutcome::ended) return std::nullopt;
    return endOf(child);
}

std::optional<ServerEnd> ServerProcess::endIfOver() {
    std::lock_guard<std::mutex> hold(lifecycle);
    std::lock_guard<std::mutex> holdChild(childLock);
    if (!child || child.wait(0) != platform::WaitOutcome::ended) return std::nullopt;
    return endOf(child);
}

ServerEndWatch ServerProcess::endWatch() {
    std::lock_guard<std::mutex> holdChild(childLock);
    return {child.processId().value, child.endWatchHandle()};
}

ServerEnd ServerProcess::terminateGroup() {
    std::lock_guard<std::mutex> hold(lifecycle);
    ServerEnd end;
    {
        std::lock_guard<std::mutex> holdChild(childLock);
        // With no child the end is all zeros: status 0 and signal 0.
        if (!child) return end;
        child.terminateGroup();
        end = endOf(child);
    }
    // forget takes childLock itself, so it runs only after the inner scope has let go of it; a
    // std::mutex locked twice by one thread deadlocks.
    forget();
    return end;
}

std::uint32_t ServerProcess::letGo() {
    std::lock_guard<std::mutex> hold(lifecycle);
    const std::uint32_t id = child.processId().value;
    forget();
    return id;
}

void ServerProcess::release() {
    std::lock_guard<std::mutex> hold(lifecycle);
    forget();
}

// Input is left as it is: closing it is closeInput's step.
void ServerProcess::forget() {
    std::lock_guard<std::mutex> holdChild(childLock);
    child.release();
    terminal.reset();
    output.reset();
}

void ServerProcess::terminateNow() const {
    // Only the kill: a stop may be waiting for the child on another thread, and sees the
    // end itself.
    std::lock_guard<std::mutex> hold(childLock);
    child.killGroup();
}

bool ServerProcess::passControlSignal(platform::ControlType type) const {
    std::lock_guard<std::mutex> hold(childLock);
    if (!child) return false;
    // A server on its own terminal gets Ctrl+C as the terminal gives it: where its
    // foreground job is.
    if (!terminal || !terminal->passInterrupt(type)) child.sendControlSignal(type);
    return true;
}

std::error_code ServerProcess::setPriorityClass(platform::PriorityClass priorityClass) {
    std::lock_guard<std::mutex> hold(lifecycle);
    // The child is handed the class recorded so far beside the new one.
    std::error_code refused = child.setPriorityClass(serverPriorityClass, priorityClass);
    serverPriorityClass = priorityClass;
    return refused;
}

std::error_code ServerProcess::setThreadPriority(int priority) {
    std::lock_guard<std::mutex> hold(lifecycle);
    // The thread priority is given within the recorded class.
    std::error_code refused = child.setThreadPriority(serverPriorityClass, priority);
    serverThreadPriority = priority;
    return refused;
}

platform::OwnedHandle ServerProcess::takeOutput() {
    std::lock_guard<std::mutex> hold(lifecycle);
    return std::move(output);
}

bool ServerProcess::inputOpen() const {
    std::lock_guard<std::mutex> hold(inputLock);
    return input != nullptr;
}

bool ServerProcess::writeInput(std::string_view first, std::string_view second) const {
    std::shared_ptr<platform::CancellableWrite> current;
    std::shared_ptr<platform::ServerTerminal> currentTerminal;
    {
        std::lock_guard<std::mutex> hold(inputLock);
        current = input;
        currentTerminal = inputTerminal;
    }
    // A terminal, when there is one, takes the input instead of the pipe, and the second piece
    // goes only after the first was written.
    if (currentTerminal)
        return currentTerminal->writeInput(first) && currentTerminal->writeInput(second);
    return current && current->writeAll(first, second);
}

}  // namespace varimux
