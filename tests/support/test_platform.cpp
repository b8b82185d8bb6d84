#include "test_platform.h"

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

#endif

}  // namespace varimux::testing
