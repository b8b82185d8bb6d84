#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <string_view>

#include "platform/control_signals_posix.h"
#include "platform/let_go_children_posix.h"
#include "platform/run_wait.h"
#include "platform/system_error.h"

namespace varimux::platform {

namespace {

bool isStop(int signal) {
    return signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU;
}

sigset_t signalSet(bool stops) {
    sigset_t set;
    sigemptyset(&set);
    for (const SignalType& entry : signalTypes) {
        if (isStop(entry.signal) == stops) sigaddset(&set, entry.signal);
    }
    return set;
}

sigset_t everySignalTaken() {
    sigset_t set = signalSet(false);
    for (const SignalType& entry : signalTypes)
        sigaddset(&set, entry.signal);
    return set;
}

int openSignalDescriptor(bool stops) {
    sigset_t set = signalSet(stops);
    return ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

void readSignals(int descriptor, std::vector<ControlEvent>& events) {
    signalfd_siginfo info[8];
    ssize_t got;
    while ((got = ::read(descriptor, info, sizeof info)) > 0 || (got < 0 && errno == EINTR)) {
        for (ssize_t i = 0; i < got / static_cast<ssize_t>(sizeof info[0]); ++i) {
            // Only a process's own signal names its sender; the terminal's keys name none.
            const bool fromProcess = info[i].ssi_code == SI_USER || info[i].ssi_code == SI_QUEUE;
            events.push_back({controlTypeOfSignal(static_cast<int>(info[i].ssi_signo)),
                              fromProcess ? info[i].ssi_pid : 0});
        }
    }
}

// The stop that waits, if one still does: a continuation since has thrown it away.
std::optional<ControlType> waitingStop() {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return std::nullopt;
    for (const SignalType& entry : signalTypes) {
        if (isStop(entry.signal) && sigismember(&pending, entry.signal) == 1) return entry.type;
    }
    return std::nullopt;
}

// The parent of a process, from /proc; 0 when it cannot be read. Read with the system's
// own calls: a file stream would link the whole of iostreams into the program.
pid_t parentOf(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return 0;
    char text[512];
    ssize_t got;
    while ((got = ::read(descriptor, text, sizeof text - 1)) < 0 && errno == EINTR) {
    }
    ::close(descriptor);
    if (got <= 0) return 0;
    const std::string_view stat(text, static_cast<std::size_t>(got));
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos || close + 4 >= stat.size()) return 0;
    // After the name: the state letter, then the parent's id.
    text[got] = '\0';
    return static_cast<pid_t>(std::atol(text + close + 4));
}

}  // namespace

RunWait::RunWait() {
    // Blocked before any other thread exists, so every later thread inherits the block and
    // the signals wait for main's poll; a stop's default action is kept, to be let through
    // by takeStop.
    sigset_t set = everySignalTaken();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

RunWait::~RunWait() {
    for (int descriptor : {signals, stops}) {
        if (descriptor >= 0) ::close(descriptor);
    }
}

std::error_code RunWait::open() {
    if (std::error_code failed = wakeUp.open()) return failed;
    if (signals < 0 && (signals = openSignalDescriptor(false)) < 0) return lastError();
    if (stops < 0 && (stops = openSignalDescriptor(true)) < 0) return lastError();
    return {};
}

void RunWait::wake() {
    wakeUp.wake();
}

RunWaitResult RunWait::wait(std::optional<std::chrono::milliseconds> timeout, Handle output,
                            Handle childEnd) {
    enum { signalSlot, stopSlot, wakeSlot, outputSlot, childSlot };
    const bool watchOutput = output != noHandle && !outputDone;
    // Asking for no event of the output leaves only its end to report: the write end of a
    // pipe whose readers have all gone reports an error, a terminal that hung up a hang-up.
    std::vector<pollfd> watched = {{signals, POLLIN, 0},
                                   {stops, POLLIN, 0},
                                   {wakeUp.readEnd(), POLLIN, 0},
                                   {watchOutput ? static_cast<int>(output) : -1, 0, 0},
                                   {static_cast<int>(childEnd), POLLIN, 0}};
    letGoChildren().watch(watched);
    const int limit = timeout ? static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
                                    timeout->count(), 0, INT32_MAX))
                              : -1;
    RunWaitResult came;
    if (::poll(watched.data(), watched.size(), limit) <= 0) return came;
    letGoChildren().reapEnded(watched);
    if (watched[signalSlot].revents != 0) readSignals(signals, came.events);
    if (watched[stopSlot].revents != 0) came.stopWaiting = waitingStop();
    if (watched[wakeSlot].revents != 0) wakeUp.drain();
    if (watched[outputSlot].revents != 0) {
        // A handle poll refuses is watched no more, as one that told its end.
        outputDone = true;
        came.outputClosed = (watched[outputSlot].revents & (POLLHUP | POLLERR)) != 0;
    }
    came.childEnded = watched[childSlot].revents != 0;
    return came;
}

void RunWait::takeStop() {
    if (!canBeStopped()) {
        // The system would drop it on delivery; read here, it is gone all the same.
        signalfd_siginfo dropped[4];
        while (::read(stops, dropped, sizeof dropped) > 0) {
        }
        return;
    }
    // The pending stop is delivered as the mask opens, and takes the process with its
    // default action; a continuation generated meanwhile has discarded it, so none is lost.
    sigset_t set = signalSet(true);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool pipeStillWritten(Handle readEnd) {
    // A pipe whose writers have all gone reports a hang-up, data left in it or not.
    pollfd watched{static_cast<int>(readEnd), 0, 0};
    return readEnd != noHandle && ::poll(&watched, 1, 0) == 0;
}

bool canBeStopped() {
    // A group is orphaned when no member has its parent in another group of the same
    // session: Varimux's own line of parents inside its group is what it can see.
    const pid_t group = ::getpgrp();
    const pid_t session = ::getsid(0);
    pid_t parent = ::getppid();
    for (int depth = 0; depth < 64 && parent > 1; ++depth) {
        if (::getsid(parent) != session) return false;
        if (::getpgid(parent) != group) return true;
        parent = parentOf(parent);
    }
    return false;
}

void endBySignal(int signal) {
    if (signal <= 0 || signal >= NSIG) return;
    // Signals whose default action ends nothing cannot say how a process ended.
    for (int harmless : {SIGCHLD, SIGCONT, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGURG, SIGWINCH}) {
        if (signal == harmless) return;
    }
    // A server's crash is its own: Varimux leaves no core file of its own for it.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(signal, &byDefault, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::raise(signal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
}

}  // namespace varimux::platform
