#include <pthread.h>

#include <atomic>
#include <csignal>

#include "platform/control_signals.h"
#include "platform/thread_start.h"

namespace varimux::platform {

namespace {

struct SignalType {
    int signal;
    ControlType type;
};

// Ctrl+C, Ctrl+\ (the terminal's break), the terminal hanging up, and a request to end.
constexpr SignalType signalTypes[] = {
    {SIGINT, ControlType::ctrlC},
    {SIGQUIT, ControlType::ctrlBreak},
    {SIGHUP, ControlType::close},
    {SIGTERM, ControlType::shutdown},
};

// Sent to the waiting thread alone, to end it; a signal for the thread is told apart
// from one for the process by this flag.
constexpr int wakeSignal = SIGTERM;
std::atomic<bool> uninstalling{false};

sigset_t controlSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const SignalType& entry : signalTypes)
        sigaddset(&set, entry.signal);
    return set;
}

// Lets the signal's default action take the process, as an unhandled one would.
void endByDefaultAction(int signal) {
    ::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::raise(signal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
}

}  // namespace

ControlHandlerInstallation::ControlHandlerInstallation(ControlHandler handler)
    : handler(std::move(handler)) {
    // Blocked here, before any other thread exists, every later thread inherits the
    // block and only the waiting thread ever takes these signals; they stay blocked
    // after the installation has gone, so a late one changes nothing.
    sigset_t set = controlSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    uninstalling = false;
}

std::error_code ControlHandlerInstallation::start() {
    std::error_code failed = startThread(waiter, [this] { run(); });
    if (failed) {
        sigset_t set = controlSignalSet();
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
    return failed;
}

ControlHandlerInstallation::~ControlHandlerInstallation() {
    if (!waiter.joinable()) return;
    uninstalling = true;
    ::pthread_kill(waiter.native_handle(), wakeSignal);
    waiter.join();
}

void ControlHandlerInstallation::run() {
    sigset_t set = controlSignalSet();
    for (;;) {
        int signal = 0;
        if (::sigwait(&set, &signal) != 0) continue;
        if (uninstalling) return;
        for (const SignalType& entry : signalTypes) {
            if (entry.signal == signal && !handler(entry.type)) endByDefaultAction(signal);
        }
    }
}

void sendControlSignal(ControlType type, std::uint32_t processGroupId) {
    for (const SignalType& entry : signalTypes) {
        if (entry.type == type) ::killpg(static_cast<pid_t>(processGroupId), entry.signal);
    }
}

int exitStatusAfter(ControlType type) {
    for (const SignalType& entry : signalTypes) {
        if (entry.type == type) return 128 + entry.signal;
    }
    return 1;
}

}  // namespace varimux::platform
