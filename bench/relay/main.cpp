// Whole-process benchmarks of Varimux against a direct pipe, socat and a minimal relay,
// interleaved round by round so the noise of a shared machine hits every chain alike.

#include <array>
#include <csignal>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "chains.h"
#include "options.h"
#include "probes.h"
#include "report.h"
#include "runs.h"
#include "samples.h"

namespace bench {

namespace {

constexpr double bytesPerLine = 60;

// Each round starts the chains at another place of the list, so none always runs first.
std::array<Chain, allChains.size()> roundOrder(int round) {
    std::array<Chain, allChains.size()> order;
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = allChains[(i + static_cast<std::size_t>(round)) % allChains.size()];
    }
    return order;
}

std::vector<std::string> streamServer(const char* mode, std::uint64_t lines) {
    return {mode, std::to_string(lines)};
}

// A failed run names its chain, since the runs of one round look alike otherwise.
template <typename Run>
auto inChain(Chain chain, Run run) {
    try {
        return run();
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string(chainName(chain)) + ": " + error.what());
    }
}

void runRound(const Setup& setup, const Options& options, int round, Samples& samples) {
    const auto order = roundOrder(round);
    for (Chain chain : order) {
        StreamResult run = inChain(chain, [&] {
            return runStream(setup.launch(chain, streamServer("lines", options.lines)),
                             options.lines);
        });
        setup.discardLog();
        samples.add(Metric::lineRate, chain, static_cast<double>(options.lines) / run.seconds);
        if (chain != Chain::direct) {
            samples.add(Metric::cpuLines, chain,
                        run.cpuSeconds / static_cast<double>(options.lines));
        }
    }
    for (Chain chain : order) {
        StreamResult run = inChain(chain, [&] {
            return runStream(setup.launch(chain, streamServer("blocks", options.blocks)),
                             options.blocks);
        });
        setup.discardLog();
        samples.add(Metric::blockRate, chain,
                    static_cast<double>(options.blocks) * bytesPerLine / run.seconds);
        if (chain != Chain::direct) {
            samples.add(Metric::cpuBlocks, chain,
                        run.cpuSeconds / static_cast<double>(options.blocks));
        }
    }
    for (Chain chain : order) {
        std::vector<double> trips = inChain(chain, [&] {
            return runRoundTrips(setup.launch(chain, {"echo"}), options.roundTrips);
        });
        setup.discardLog();
        samples.add(Metric::tripMedian, chain, median(trips));
        samples.add(Metric::tripP99, chain, quantile(trips, 0.99));
    }
    for (auto [metric, lines] : {std::pair{Metric::peakSmall, options.memorySmall},
                                 std::pair{Metric::peakLarge, options.memoryLarge}}) {
        StreamResult run =
            runStream(setup.launch(Chain::varimux, streamServer("blocks", lines)), lines);
        samples.add(metric, Chain::varimux, static_cast<double>(run.peakKiB));
    }
    for (Chain chain : {Chain::direct, Chain::varimux}) {
        StreamResult run = inChain(chain, [&] {
            return runLongLine(setup.launch(chain, streamServer("longline", options.longLine)));
        });
        samples.add(Metric::longLineSeconds, chain, run.seconds);
        if (chain != Chain::direct) {
            samples.add(Metric::longLineCpu, chain, run.cpuSeconds);
            samples.add(Metric::longLinePeak, chain, static_cast<double>(run.peakKiB));
        }
    }
}

}  // namespace

}  // namespace bench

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
        bench::printReport(samples, options);
        std::printf("\nmachine load averages (1, 5, 15 min): %s before, %s after\n",
                    loadBefore.c_str(), bench::loadAverages().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_relay: %s\n", error.what());
        return 1;
    }
    return 0;
}
