#include "platform/priority_posix.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/priority.h"

namespace varimux::platform {

namespace {

struct ClassNice {
    std::uint32_t priorityClass;
    int nice;
};

constexpr ClassNice classNices[] = {
    {idlePriorityClass, 19},        {belowNormalPriorityClass, 10}, {normalPriorityClass, 0},
    {aboveNormalPriorityClass, -5}, {highPriorityClass, -10},       {realtimePriorityClass, -20},
};

int niceForClass(std::uint32_t priorityClass) {
    for (const ClassNice& entry : classNices) {
        if (entry.priorityClass == priorityClass) return entry.nice;
    }
    return 0;
}

const ClassNice& nearestClass(int nice) {
    return *std::min_element(std::begin(classNices), std::end(classNices),
                             [nice](const ClassNice& a, const ClassNice& b) {
                                 return std::abs(a.nice - nice) < std::abs(b.nice - nice);
                             });
}

int currentNice() {
    errno = 0;
    int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    return errno == 0 ? nice : 0;
}

}  // namespace

int niceForPriority(std::uint32_t priorityClass, int threadPriority) {
    return std::clamp(niceForClass(priorityClass) - threadPriority, -20, 19);
}

std::uint32_t currentPriorityClass() {
    return nearestClass(currentNice()).priorityClass;
}

int currentThreadPriority() {
    int nice = currentNice();
    return nearestClass(nice).nice - nice;
}

void setPriorityClass(Handle process, std::uint32_t priorityClass) {
    // Linux keeps a nice value per thread; a class belongs to all of them.
    int nice = niceForClass(priorityClass);
    std::string tasks = "/proc/" + std::to_string(process) + "/task";
    DIR* directory = ::opendir(tasks.c_str());
    if (directory == nullptr) {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(process), nice);
        return;
    }
    while (dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] != '.') {
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(std::atoi(entry->d_name)), nice);
        }
    }
    ::closedir(directory);
}

void setThreadPriority(Handle thread, int priority) {
    errno = 0;
    int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    if (errno != 0) return;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread),
                  std::clamp(nearestClass(nice).nice - priority, -20, 19));
}

}  // namespace varimux::platform
