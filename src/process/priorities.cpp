/*
 * Names and reports the server's priorities. A rule's priority word maps to a class and a thread
 * priority, and classes and thread priorities turn into LF-ended names. PriorityReporter builds
 * "Priority class …" or "Thread priority …" lines from those names and any refusal, and sends them
 * to the log and, when debugging, to the console.
 */
#include "process/priorities.h"

#include "diag/debug_console.h"
#include "diag/log.h"
#include "platform/priority.h"
#include "rules/text_utils.h"

namespace varimux {

// Matching ignores case, so "HIGH" gives the high class. All three words leave the thread priority
// at normal, and "low" means the idle class.
std::optional<PriorityChoice> resolvePriorityWord(std::string_view word) {
    using platform::PriorityClass;
    if (equalsIgnoringCase(word, "low"))
        return PriorityChoice{PriorityClass::idle, platform::threadPriorityNormal};
    if (equalsIgnoringCase(word, "normal"))
        return PriorityChoice{PriorityClass::normal, platform::threadPriorityNormal};
    if (equalsIgnoringCase(word, "high"))
        return PriorityChoice{PriorityClass::high, platform::threadPriorityNormal};
    return std::nullopt;
}

std::string priorityClassName(platform::PriorityClass priorityClass) {
    using platform::PriorityClass;
    switch (priorityClass) {
        case PriorityClass::normal:
            return "normal\n";
        case PriorityClass::idle:
            return "idle\n";
        case PriorityClass::high:
            return "high\n";
        case PriorityClass::realtime:
            return "realtime\n";
        case PriorityClass::belowNormal:
        case PriorityClass::aboveNormal:
            break;
    }
    // Below and above normal fall through the switch: the platform's number for the class names it
    // when it has one, and words name it otherwise.
    if (std::optional<std::uint32_t> number = platform::priorityClassNumber(priorityClass))
        return std::to_string(*number) + "\n";
    return priorityClass == PriorityClass::belowNormal ? "below normal\n" : "above normal\n";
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
        // Values without a name print as their number, so 5 gives "5\n".
        default:
            return std::to_string(priority) + "\n";
    }
}

namespace {

// "set to normal\n", or "not set to high: <reason>\n" for a priority the system refused.
std::string outcome(std::string name, const std::error_code& refused) {
    // The name already ends in LF, so "set to normal\n" needs none added; a refusal drops that LF
    // so the reason comes before the line's end.
    if (!refused) return "set to " + name;
    name.pop_back();
    return "not set to " + name + ": " + refused.message() + "\n";
}

}  // namespace

void PriorityReporter::reportPriorityClass(platform::PriorityClass priorityClass,
                                           std::error_code refused) {
    report("Priority class " + outcome(priorityClassName(priorityClass), refused));
}

void PriorityReporter::reportThreadPriority(int priority, std::error_code refused) {
    report("Thread priority " + outcome(threadPriorityName(priority), refused));
}

void PriorityReporter::report(const std::string& text) {
    if (debug != 0) console.write(text, eventColour);
    log.writeLogEntry(eventMark, text);
}

}  // namespace varimux
