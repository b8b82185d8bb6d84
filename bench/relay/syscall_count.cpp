#include "syscall_count.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace bench {

namespace {

// perf attaches to the threads some time after it starts and says nothing when it has;
// this is ample on a loaded machine, and the runs it counts last seconds.
constexpr auto attachTime = std::chrono::milliseconds(300);

constexpr const char* event = "raw_syscalls:sys_enter";

}  // namespace

SyscallCount::SyscallCount(const std::string& perf, pid_t pid)
    : outputFile((std::filesystem::temp_directory_path() /
                  ("varimux-bench-syscalls-" + std::to_string(pid)))
                     .string()) {
    if (perf.empty()) return;
    const std::string target = std::to_string(pid);
    std::vector<const char*> argv = {perf.c_str(), "stat", "-x",           ",",  "-e",
                                     event,        "-p",   target.c_str(), "-o", outputFile.c_str(),
                                     nullptr};
    counter = ::fork();
    if (counter == 0) {
        ::execv(argv[0], const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    if (counter > 0) std::this_thread::sleep_for(attachTime);
}

SyscallCount::~SyscallCount() {
    if (counter > 0) stop();
}

double SyscallCount::stop() {
    if (counter <= 0) return std::nan("");
    ::kill(counter, SIGINT);
    int status = 0;
    ::waitpid(counter, &status, 0);
    counter = -1;
    // A line "count,unit,event,...": the count before the first comma.
    std::ifstream file(outputFile);
    for (std::string line; std::getline(file, line);) {
        if (line.find(event) == std::string::npos) continue;
        char* end = nullptr;
        const double count = std::strtod(line.c_str(), &end);
        if (end != line.c_str() && *end == ',') {
            std::remove(outputFile.c_str());
            return count;
        }
    }
    std::remove(outputFile.c_str());
    return std::nan("");
}

}  // namespace bench
