/*
 * Gives each platform its own body for the test helpers. On Windows it sets binary mode on the C
 * streams, looks in ntdll for a Wine export, installs plain signal handlers and sets variables
 * through _putenv, and runAsJob runs nothing. On POSIX it starts a job in a new process group,
 * takes signals on a detached waiting thread and sets variables through setenv.
 */
#include "test_platform.h"

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#else
#include <signal.h>
#include <unistd.h>

#include <thread>
#endif

namespace varimux::testing {

#ifdef _WIN32

bool runningUnderWine() {
    HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    // Wine's ntdll exports wine_get_version, so the lookup succeeds only under Wine.
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void useBinaryStandardStreams() {
    for (std::FILE* stream : {stdin, stdout, stderr})
        ::_setmode(::_fileno(stream), _O_BINARY);
}

int runAsJob(char**) {
    return 127;
}

void reportSignals(std::initializer_list<int> signals, void (*report)(int signal)) {
    for (int signal : signals)
        std::signal(signal, report);
}

void setEnvironment(const char* name, const char* value) {
    // The C runtime copies the text and passes it on to the system's environment block.
    ::_putenv((std::string(name) + "=" + value).c_str());
}

#else

int runAsJob(char** words) {
    ::setpgid(0, 0);
    ::execv(words[0], words);
    // execv returns only when it fails; 127 is the status a shell gives when it cannot run a
    // command.
    return 127;
}

bool runningUnderWine() {
    return false;
}

void reportSignals(std::initializer_list<int> signals, void (*report)(int signal)) {
    sigset_t waited;
    ::sigemptyset(&waited);
    for (int signal : signals)
        ::sigaddset(&waited, signal);
    ::pthread_sigmask(SIG_BLOCK, &waited, nullptr);
    std::thread([waited, report] {
        // The loop stops only if sigwait fails.
        for (int signal; ::sigwait(&waited, &signal) == 0;)
            report(signal);
    }).detach();
}

void useBinaryStandardStreams() {}

void setEnvironment(const char* name, const char* value) {
    ::setenv(name, value, 1);
}

#endif

}  // namespace varimux::testing
