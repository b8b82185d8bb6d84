/*
 * Maps Windows-style priority classes and thread priorities onto nice values. A class gives a base
 * nice from the table, the thread priority is subtracted from it, and the result is clamped to
 * -20..19. Reading back goes the other way: the class whose base is nearest the current nice, and
 * that base's distance from the nice as the thread priority. Changing a process's class shifts
 * each of its threads by the difference between the two bases, so their offsets are kept.
 */
#include "platform/priority_posix.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system_error.h"

namespace varimux::platform {

namespace {

struct ClassNice {
    PriorityClass priorityClass;
    int nice;
};

constexpr ClassNice classNices[] = {
    {PriorityClass::idle, 19},  {PriorityClass::belowNormal, 10},
    {PriorityClass::normal, 0}, {PriorityClass::aboveNormal, -5},
    {PriorityClass::high, -10}, {PriorityClass::realtime, -20},
};

int niceForClass(PriorityClass priorityClass) {
    for (const ClassNice& entry : classNices) {
        if (entry.priorityClass == priorityClass) return entry.nice;
    }
    // Each of the six enum values has a table entry, so this is reached only by a value outside
    // the enum, which gets normal's 0.
    return 0;
}

const ClassNice& nearestClass(int nice) {
    // min_element keeps the first of equal distances, so ties go to the class listed earlier: a
    // nice of -15 is 5 from both high and realtime and reads as high.
    return *std::min_element(std::begin(classNices), std::end(classNices),
                             [nice](const ClassNice& a, const ClassNice& b) {
                                 return std::abs(a.nice - nice) < std::abs(b.nice - nice);
                             });
}

int clampNice(int nice) {
    return std::clamp(nice, -20, 19);
}

// Linux keeps a nice value per thread; elsewhere it belongs to the whole process, which
// PRIO_PROCESS with 0 names.
id_t currentThreadId() {
#ifdef SYS_gettid
    return static_cast<id_t>(::syscall(SYS_gettid));
#else
    return 0;
#endif
}

std::optional<int> niceOf(id_t id) {
    // getpriority may legitimately return -1, so errno is cleared first and checked afterwards to
    // tell a failure from that value.
    errno = 0;
    int nice = ::getpriority(PRIO_PROCESS, id);
    if (errno != 0) return std::nullopt;
    return nice;
}

std::error_code setNice(id_t id, int nice) {
    if (::setpriority(PRIO_PROCESS, id, clampNice(nice)) != 0) return lastError();
    return {};
}

// The threads of a process where the system lists them (/proc/<pid>/task on Linux),
// otherwise the process alone.
std::vector<id_t> threadsOf(Handle process) {
    std::vector<id_t> threads;
    std::string tasks = "/proc/" + std::to_string(process) + "/task";
    if (DIR* directory = ::opendir(tasks.c_str())) {
        while (dirent* entry = ::readdir(directory)) {
            // Skips "." and "..", leaving the numeric thread ids.
            if (entry->d_name[0] != '.')
                threads.push_back(static_cast<id_t>(std::atoi(entry->d_name)));
        }
        ::closedir(directory);
    }
    // With no listing, the process id stands for its single thread.
    if (threads.empty()) threads.push_back(static_cast<id_t>(process));
    return threads;
}

}  // namespace

int niceForPriority(PriorityClass priorityClass, int threadPriority) {
    // For example, belowNormal (10) with thread priority 2 gives nice 8; idle (19) with -2 gives
    // 21, clamped to 19.
    return clampNice(niceForClass(priorityClass) - threadPriority);
}

PriorityClass currentPriorityClass() {
    return nearestClass(niceOf(currentThreadId()).value_or(0)).priorityClass;
}

int currentThreadPriority() {
    int nice = niceOf(currentThreadId()).value_or(0);
    // Inverse of niceForPriority: nice 8 is nearest belowNormal's 10, giving thread priority 2.
    return nearestClass(nice).nice - nice;
}

std::optional<std::uint32_t> priorityClassNumber(PriorityClass) {
    return std::nullopt;
}

std::error_code setPriorityClass(Handle process, PriorityClass from, PriorityClass to) {
    // Each thread keeps its distance from the class, as a thread priority does on Windows.
    int shift = niceForClass(to) - niceForClass(from);
    std::error_code refused;
    for (id_t thread : threadsOf(process)) {
        std::optional<int> nice = niceOf(thread);
        if (!nice) continue;  // a thread that ended meanwhile
        std::error_code failed = setNice(thread, *nice + shift);
        // Every thread is still tried; only the first refusal is returned.
        if (failed && !refused) refused = failed;
    }
    return refused;
}

std::error_code setThreadPriority(Handle thread, PriorityClass priorityClass, int priority) {
    // The handle is the id that setpriority acts on.
    return setNice(static_cast<id_t>(thread), niceForPriority(priorityClass, priority));
}

}  // namespace varimux::platform
