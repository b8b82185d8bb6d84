#include "process/priorities.h"

#include "diag/debug_console.h"
#include "diag/log.h"
#include "platform/priority.h"
#include "rules/text_utils.h"

namespace varimux {

std::optional<PriorityChoice> resolvePriorityWord(std::string_view word) {
    using namespace platform;
    if (equalsIgnoringCase(word, "low"))
        return PriorityChoice{idlePriorityClass, threadPriorityNormal};
    if (equalsIgnoringCase(word, "normal")) {
        return PriorityChoice{normalPriorityClass, threadPriorityNormal};
    }
    if (equalsIgnoringCase(word, "high"))
        return PriorityChoice{highPriorityClass, threadPriorityNormal};
    return std::nullopt;
}

std::string priorityClassName(std::uint32_t priorityClass) {
    switch (priorityClass) {
        case platform::normalPriorityClass:
            return "normal\n";
        case platform::idlePriorityClass:
            return "idle\n";
        case platform::highPriorityClass:
            return "high\n";
        case platform::realtimePriorityClass:
            return "realtime\n";
        default:
            return std::to_string(priorityClass) + "\n";
    }
}

std::string threadPriorityName(int priority) {
    switch (priority) {
        case -15:
            return "idle\n";
        case -2:
            return "lowest\n";
        case -1:
            return "below normal\n";
        case 0:
            return "normal\n";
        case 1:
            return "above normal\n";
        case 2:
            return "highest\n";
        case 15:
            return "time critical\n";
        default:
            return std::to_string(priority) + "\n";
    }
}

void PriorityReporter::reportPriorityClass(std::uint32_t priorityClass) {
    report("Priority class set to " + priorityClassName(priorityClass));
}

void PriorityReporter::reportThreadPriority(int priority) {
    report("Thread priority set to " + threadPriorityName(priority));
}

void PriorityReporter::report(const std::string& text) {
    if (debug != 0) console.write(text, eventColour);
    log.writeLogEntry(eventMark, text);
}

}  // namespace varimux
