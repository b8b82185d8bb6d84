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
    const char* name;
};

// Ctrl+C, Ctrl+\ (the terminal's break), the terminal hanging up, a request to end, and
// job control: Ctrl+Z and the continuation after it.
constexpr SignalType signalTypes[] = {
    {SIGINT, ControlType::ctrlC, "SIGINT"},     {SIGQUIT, ControlType::ctrlBreak, "SIGQUIT"},
    {SIGHUP, ControlType::close, "SIGHUP"},     {SIGTERM, ControlType::shutdown, "SIGTERM"},
    {SIGTSTP, ControlType::suspend, "SIGTSTP"}, {SIGCONT, ControlType::resume, "SIGCONT"},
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

// Lets the signal's default action take the process, as an unhandled one would: it ends,
// or stops until continued, and then goes on taking its signals here.
void takeDefaultAction(int signal) {
    struct sigaction before {};
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(signal, &byDefault, &before);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_kill(::pthread_self(), signal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::pthread_sigmask(SIG_BLOCK, &one, nullptr);
    ::sigaction(signal, &before, nullptr);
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
        siginfo_t info{};
        const int signal = ::sigwaitinfo(&set, &info);
        if (signal < 0) continue;
        if (uninstalling) return;
        // Only a process's own signal names its sender; the terminal's keys name none.
        const std::uint32_t sender = info.si_code == SI_USER || info.si_code == SI_QUEUE
                                         ? static_cast<std::uint32_t>(info.si_pid)
                                         : 0;
        for (const SignalType& entry : signalTypes) {
            if (entry.signal == signal && !handler({entry.type, sender})) takeDefaultAction(signal);
        }
    }
}

void sendControlSignal(ControlType type, std::uint32_t processGroupId) {
    // The server has no terminal, so its group counts as orphaned, and the system throws
    // away a SIGTSTP whose default would stop it: only SIGSTOP stops such a group.
    const int signal = type == ControlType::suspend ? SIGSTOP : 0;
    for (const SignalType& entry : signalTypes) {
        if (entry.type == type)
            ::killpg(static_cast<pid_t>(processGroupId), signal != 0 ? signal : entry.signal);
    }
}

int exitStatusAfter(ControlType type) {
    for (const SignalType& entry : signalTypes) {
        if (entry.type == type) return 128 + entry.signal;
    }
    return 1;
}

std::string controlTypeName(ControlType type) {
    for (const SignalType& entry : signalTypes) {
        if (entry.type == type) return entry.name;
    }
    return "unknown";
}

}  // namespace varimux::platform
