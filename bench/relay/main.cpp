// Whole-process benchmarks of Varimux against a direct pipe, socat and a minimal relay,
// interleaved round by round so the noise of a shared machine hits every chain alike.

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "chains.h"
#include "options.h"
#include "probes.h"
#include "report.h"
#include "round.h"
#include "samples.h"

int main(int argc, char** argv) {
    bench::Options options;
    if (!bench::parseOptions(argc, argv, options)) return 2;
    // A chain that dies must show as a failed write, not end the benchmark silently.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        bench::Setup setup({options.server, options.varimux, options.socat, options.cRelay});
        bench::Samples samples;
        // Other work on the machine is the main source of noise; the table says how much.
        std::string loadBefore = bench::loadAverages();
        for (int round = 0; round < options.rounds; ++round) {
            std::fprintf(stderr, "round %d of %d\n", round + 1, options.rounds);
            bench::runRound(setup, options, round, samples);
        }
        std::fprintf(stderr, "the long run with a log\n");
        bench::runLongLog(setup, options, samples);
        bench::printReport(samples, options);
        std::printf("\nmachine load averages (1, 5, 15 min): %s before, %s after\n",
                    loadBefore.c_str(), bench::loadAverages().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_relay: %s\n", error.what());
        return 1;
    }
    return 0;
}
