#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varimux {

class DebugConsole;
class Log;

struct PriorityChoice {
    std::uint32_t priorityClass;
    int threadPriority;
};

// "low", "normal" or "high" in any letter case fix the server's priority; any other
// word leaves it following Varimux's own (empty result).
std::optional<PriorityChoice> resolvePriorityWord(std::string_view word);

inline constexpr unsigned followPeriodMs = 2000;

std::string priorityClassName(std::uint32_t priorityClass);
std::string threadPriorityName(int priority);

// Tells the console (when debugging) and the log what the server was given.
class PriorityReporter {
  public:
    PriorityReporter(int debug, DebugConsole& console, Log& log)
        : debug(debug), console(console), log(log) {}
    void reportPriorityClass(std::uint32_t priorityClass);
    void reportThreadPriority(int priority);

  private:
    void report(const std::string& text);
    int debug;
    DebugConsole& console;
    Log& log;
};

}  // namespace varimux
