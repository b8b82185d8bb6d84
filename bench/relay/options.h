#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct Options {
    int rounds = 11;
    std::uint64_t lines = 200000;  // line-flushing server, per run
    // 64 KiB-block server, per run: 600 MB, so a run lasts long enough for the scheduler's
    // first moves to vanish.
    std::uint64_t blocks = 10000000;
    int roundTrips = 5000;
    int startRuns = 20;  // per round and chain, of a server that ends at once
    std::uint64_t memorySmall = 100000;
    std::uint64_t memoryLarge = 1000000;
    std::uint64_t longLine = 100000000;  // bytes of the one long line
    // Lines of the one long run with a log, after the rounds: 2.4 GB, past the share of
    // memory at which the system starts writing dirty pages back.
    std::uint64_t longLog = 40000000;
    std::string server;
    std::string varimux;
    std::string socat = "socat";
    std::string cRelay;
    std::string perf;  // empty: system calls are not counted
};

// False, after a message on stderr, when the arguments are not understood. --quick,
// wherever it stands, makes every run short before the other options apply.
bool parseOptions(int argc, char** argv, Options& options);

}  // namespace bench
