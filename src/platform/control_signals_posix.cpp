#include <pthread.h>

#include <csignal>
#include <thread>

#include "platform/control_signals.h"

namespace varimux::platform {

namespace {

struct SignalType {
    int signal;
    std::uint32_t type;
};

// Ctrl+C, Ctrl+\ (the terminal's break), the terminal hanging up, and a request to end.
constexpr SignalType signalTypes[] = {
    {SIGINT, ctrlCEvent},
    {SIGQUIT, ctrlBreakEvent},
    {SIGHUP, ctrlCloseEvent},
    {SIGTERM, ctrlShutdownEvent},
};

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

void installControlHandler(ControlHandler handler) {
    // Blocked here, before any other thread exists, every later thread inherits the
    // block and only the waiting thread ever sees these signals.
    sigset_t set = controlSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([handler, set] {
        for (;;) {
            int signal = 0;
            if (::sigwait(&set, &signal) != 0) continue;
            for (const SignalType& entry : signalTypes) {
                if (entry.signal == signal && !handler(entry.type)) endByDefaultAction(signal);
            }
        }
    }).detach();
}

void sendControlSignal(std::uint32_t type, std::uint32_t processGroupId) {
    for (const SignalType& entry : signalTypes) {
        if (entry.type == type) ::killpg(static_cast<pid_t>(processGroupId), entry.signal);
    }
}

}  // namespace varimux::platform
