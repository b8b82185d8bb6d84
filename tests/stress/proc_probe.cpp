/*
 * Reads /proc to measure a process: open descriptors from its fd folder, resident memory from
 * status, CPU time and parent pid from stat. It also finds the processes whose command line holds
 * a given text. Every call reads the files afresh. A process that has gone reads as empty text, so
 * the readers give -1, 0 or no match for it.
 */
#include "proc_probe.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace stress {

namespace fs = std::filesystem;

namespace {

// Returns the whole file, or empty text when it cannot be opened, as happens for a process that
// has ended.
std::string readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fields of /proc/<pid>/stat after the command name, which may hold anything.
std::vector<std::string> statFields(long pid) {
    std::string stat = readWhole("/proc/" + std::to_string(pid) + "/stat");
    // The command name sits in parentheses and may hold spaces or ')', so fields start after the
    // last ')'. On empty text rfind gives npos, npos + 1 wraps to 0, and the result has no fields.
    std::istringstream rest(stat.substr(stat.rfind(')') + 1));
    return {std::istream_iterator<std::string>(rest), {}};
}

std::vector<long> processIds() {
    std::vector<long> ids;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit names in /proc are processes.
        if (name.find_first_not_of("0123456789") == std::string::npos)
            ids.push_back(std::stol(name));
    }
    return ids;
}

}  // namespace

int openDescriptors(long pid) {
    std::error_code ignored;
    auto listing = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored);
    // A folder that cannot be read yields an end iterator, so the count is 0.
    return static_cast<int>(std::distance(listing, fs::directory_iterator()));
}

long residentKiB(long pid) {
    std::istringstream status(readWhole("/proc/" + std::to_string(pid) + "/status"));
    for (std::string key; status >> key;) {
        // status is read word by word; the number after the VmRSS: word is the resident size in
        // KiB, and -1 means no such line was found.
        if (key == "VmRSS:") {
            long kib = -1;
            status >> kib;
            return kib;
        }
    }
    return -1;
}

double cpuSeconds(long pid) {
    // utime and stime are fields 14 and 15 of the line; the name and pid are fields 1 and 2.
    std::vector<std::string> fields = statFields(pid);
    // Fields are counted from state, which is field 3, so utime and stime sit at indexes 11 and
    // 12. Ticks are divided by the clock rate; for example, 250 ticks at 100 per second give 2.5
    // s.
    if (fields.size() < 13) return -1;
    return (std::stod(fields[11]) + std::stod(fields[12])) / ::sysconf(_SC_CLK_TCK);
}

std::vector<long> childrenOf(long pid) {
    std::vector<long> children;
    for (long id : processIds()) {
        std::vector<std::string> fields = statFields(id);
        // Index 1 holds the parent pid, which is field 4.
        if (fields.size() > 1 && std::stol(fields[1]) == pid) children.push_back(id);
    }
    return children;
}

std::vector<long> processesNaming(std::string_view text) {
    std::vector<long> found;
    for (long id : processIds()) {
        std::string commandLine = readWhole("/proc/" + std::to_string(id) + "/cmdline");
        // cmdline separates arguments with NULs, so a text without NUL matches only within one
        // argument.
        if (commandLine.find(text) != std::string::npos) found.push_back(id);
    }
    return found;
}

std::vector<long> waitUntilNoneNames(std::string_view text) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<long> left = processesNaming(text);
    // Polls every 20 ms for up to 30 s and returns the last list read.
    while (!left.empty() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        left = processesNaming(text);
    }
    return left;
}

}  // namespace stress
