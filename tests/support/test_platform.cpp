#include "test_platform.h"

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <initializer_list>
#else
#include <unistd.h>
#endif

namespace varimux::testing {

#ifdef _WIN32

bool runningUnderWine() {
    HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void useBinaryStandardStreams() {
    for (std::FILE* stream : {stdin, stdout, stderr})
        ::_setmode(::_fileno(stream), _O_BINARY);
}

int runAsJob(char**) {
    return 127;
}

void setEnvironment(const char* name, const char* value) {
    // The C runtime copies the text and passes it on to the system's environment block.
    ::_putenv((std::string(name) + "=" + value).c_str());
}

#else

int runAsJob(char** words) {
    ::setpgid(0, 0);
    ::execv(words[0], words);
    return 127;
}

bool runningUnderWine() {
    return false;
}

void useBinaryStandardStreams() {}

void setEnvironment(const char* name, const char* value) {
    ::setenv(name, value, 1);
}

#endif

}  // namespace varimux::testing
