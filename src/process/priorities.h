#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/priority.h"

namespace varimux {

class DebugConsole;
class Log;

struct PriorityChoice {
    platform::PriorityClass priorityClass;
    int threadPriority;
};

// "low", "normal" or "high" in any letter case fix the server's priority; any other
// word leaves it following Varimux's own (empty result).
std::optional<PriorityChoice> resolvePriorityWord(std::string_view word);

// The names end with LF. Below and above normal, which Windows people know by their
// numbers, are named by those numbers there and in words elsewhere.
std::string priorityClassName(platform::PriorityClass priorityClass);
std::string threadPriorityName(int priority);

// Tells the console (when debugging) and the log what the server was given, or that the
// system refused it and why.
class PriorityReporter {
  public:
    PriorityReporter(int debug, DebugConsole& console, Log& log)
        : debug(debug), console(console), log(log) {}
    void reportPriorityClass(platform::PriorityClass priorityClass, std::error_code refused = {});
    void reportThreadPriority(int priority, std::error_code refused = {});

  private:
    void report(const std::string& text);
    int debug;
    DebugConsole& console;
    Log& log;
};

}  // namespace varimux
