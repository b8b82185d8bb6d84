#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace bench {

namespace {

constexpr const char* usage =
    "usage: bench_relay --server PATH --varimux PATH --c-relay PATH [--socat PATH]\n"
    "                   [--rounds N] [--lines N] [--blocks N] [--round-trips N]\n"
    "                   [--memory-small N] [--memory-large N] [--long-line BYTES]\n";

bool positive(const char* text, std::uint64_t& value) {
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || parsed == 0) return false;
    value = parsed;
    return true;
}

bool positive(const char* text, int& value) {
    std::uint64_t parsed = 0;
    if (!positive(text, parsed) || parsed > 1000000000) return false;
    value = static_cast<int>(parsed);
    return true;
}

}  // namespace

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string_view name = argv[i];
        const char* value = argv[i + 1];
        bool good = name == "--server"         ? (options.server = value, true)
                    : name == "--varimux"      ? (options.varimux = value, true)
                    : name == "--socat"        ? (options.socat = value, true)
                    : name == "--c-relay"      ? (options.cRelay = value, true)
                    : name == "--rounds"       ? positive(value, options.rounds)
                    : name == "--lines"        ? positive(value, options.lines)
                    : name == "--blocks"       ? positive(value, options.blocks)
                    : name == "--round-trips"  ? positive(value, options.roundTrips)
                    : name == "--memory-small" ? positive(value, options.memorySmall)
                    : name == "--memory-large" ? positive(value, options.memoryLarge)
                    : name == "--long-line"    ? positive(value, options.longLine)
                                               : false;
        if (!good) {
            std::fprintf(stderr, "bench_relay: bad option %s %s\n%s", argv[i], value, usage);
            return false;
        }
    }
    if (argc % 2 == 0 || options.server.empty() || options.varimux.empty() ||
        options.cRelay.empty()) {
        std::fputs(usage, stderr);
        return false;
    }
    return true;
}

}  // namespace bench
