/*
 * Parses the benchmark's command line into an Options struct whose fields already hold the
 * defaults. Every "--quick" is pulled out of the arguments first and shrinks the run sizes at
 * once. The remaining arguments are then read strictly as name and value pairs, so a value given
 * afterwards overrides the quick figure. Each pair is applied in turn, and the first name that is
 * unknown or has a bad value stops parsing with a message. The paths to the server, to varimux and
 * to the C relay must be set by the end.
 */
#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace bench {

namespace {

// Printed after every rejection, whether from a bad pair or from a missing option.
constexpr const char* usage =
    "usage: bench_relay --server PATH --varimux PATH --c-relay PATH [--socat PATH] [--quick]\n"
    "                   [--perf PATH]\n"
    "                   [--rounds N] [--lines N] [--blocks N] [--round-trips N]\n"
    "                   [--start-runs N] [--memory-small N] [--memory-large N]\n"
    "                   [--long-line BYTES] [--long-log N]\n";

constexpr std::string_view quickFlag = "--quick";

// A check that every row prints, not figures to compare: about a tenth of the default.
void makeQuick(Options& options) {
    // Memory-small keeps its default of 100,000, so the two memory runs still differ: 100,000
    // lines against 500,000.
    options.rounds = 2;
    options.lines = 50000;
    options.blocks = 1000000;
    options.roundTrips = 1000;
    options.startRuns = 5;
    options.memoryLarge = 500000;
    options.longLine = 10000000;
    options.longLog = 2000000;
}

// The whole text must be decimal digits that strtoull consumes, and the result must not be zero.
// "12x" stops at 'x' and "" leaves end at text, so both fail. On failure, value is left as it was.
bool positive(const char* text, std::uint64_t& value) {
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || parsed == 0) return false;
    value = parsed;
    return true;
}

// The result is capped at 1,000,000,000 so that it always fits in an int; for example,
// "2000000000" is rejected.
bool positive(const char* text, int& value) {
    std::uint64_t parsed = 0;
    if (!positive(text, parsed) || parsed > 1000000000) return false;
    value = static_cast<int>(parsed);
    return true;
}

// Each path option stores the pointer's text and yields true through the comma operator. A count
// option yields whatever positive() returns, and an unknown name yields false.
bool apply(std::string_view name, const char* value, Options& options) {
    return name == "--server"         ? (options.server = value, true)
           : name == "--varimux"      ? (options.varimux = value, true)
           : name == "--socat"        ? (options.socat = value, true)
           : name == "--c-relay"      ? (options.cRelay = value, true)
           : name == "--perf"         ? (options.perf = value, true)
           : name == "--rounds"       ? positive(value, options.rounds)
           : name == "--lines"        ? positive(value, options.lines)
           : name == "--blocks"       ? positive(value, options.blocks)
           : name == "--round-trips"  ? positive(value, options.roundTrips)
           : name == "--start-runs"   ? positive(value, options.startRuns)
           : name == "--memory-small" ? positive(value, options.memorySmall)
           : name == "--memory-large" ? positive(value, options.memoryLarge)
           : name == "--long-line"    ? positive(value, options.longLine)
           : name == "--long-log"     ? positive(value, options.longLog)
                                      : false;
}

}  // namespace

bool parseOptions(int argc, char** argv, Options& options) {
    std::vector<const char*> pairs;
    for (int i = 1; i < argc; ++i) {
        // The flag is removed before pairing, so it may stand anywhere, even between a name and
        // its value.
        if (argv[i] == quickFlag) {
            makeQuick(options);
        } else {
            pairs.push_back(argv[i]);
        }
    }
    // The bound i + 1 < size stops before a lone trailing argument. That argument is caught below
    // by the odd-size check.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (!apply(pairs[i], pairs[i + 1], options)) {
            std::fprintf(stderr, "bench_relay: bad option %s %s\n%s", pairs[i], pairs[i + 1],
                         usage);
            return false;
        }
    }
    // An odd count means one name had no value. For example, "--server a --rounds" passes the loop
    // and then fails here with only the usage text.
    if (pairs.size() % 2 != 0 || options.server.empty() || options.varimux.empty() ||
        options.cRelay.empty()) {
        std::fputs(usage, stderr);
        return false;
    }
    return true;
}

}  // namespace bench
