/*
 * Schedules one benchmark round and the final long-log run, feeding every measured figure into
 * Samples. Each chain is started through Setup and timed by the run helpers. Every figure is
 * stored in a base unit: per second, seconds per line, or KiB. A failure is rethrown with the
 * chain's name attached. Within a round, the chains of each test run in an order rotated by the
 * round number. After every run that may write a log, discardLog is called before the next chain
 * starts. runRound covers the repeated measurements, and runLongLog is meant to run once after all
 * the rounds.
 */
#include "round.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "rule_output.h"
#include "runs.h"

namespace bench {

namespace {

// Each line of the block stream counts as 60 bytes when lines are turned into bytes. For example,
// 10,000,000 lines make 600 MB.
constexpr double bytesPerLine = 60;

// Only rounds 0, 1 and 2 run the many-keys test, giving three samples for its median.
constexpr int manyKeysRounds = 3;

// A program that ends at once: what starting and ending a chain cost.
const std::vector<std::string> trivialServer = {"/bin/true"};

// The order must match ruleOutputCases(): index 0 is one rule, and index 1 is the chained rules.
// The static_assert below keeps the two counts equal.
constexpr std::array<Metric, 2> ruleOutputMetrics = {Metric::ruleOutputOneRule,
                                                     Metric::ruleOutputChained};
static_assert(ruleOutputMetrics.size() == ruleOutputCaseCount);

// The 64 KiB-block stream runs every chain; the line-flushing stream and the round trips
// leave out the chains that differ only in what the block stream measures (a C relay's log,
// --log-sent, keys that occur), which keeps a round short.
constexpr std::array<Chain, 7> everyMetricChains = {
    Chain::direct,     Chain::socat,          Chain::cRelay,          Chain::varimux,
    Chain::varimuxLog, Chain::varimuxRules10, Chain::varimuxRules1000};

using Order = std::vector<Chain>;

// This rotates the chain list by the round number. For example, with 7 chains in round 2, the
// order starts at index 2 and ends with indices 0 and 1. Round 7 gives the same order as round 0.
template <std::size_t size>
Order roundOrder(const std::array<Chain, size>& chains, int round) {
    Order order;
    for (std::size_t i = 0; i < size; ++i) {
        order.push_back(chains[(i + static_cast<std::size_t>(round)) % size]);
    }
    return order;
}

// The server's arguments are a mode word followed by the line count as decimal text.
std::vector<std::string> streamServer(const char* mode, std::uint64_t lines) {
    return {mode, std::to_string(lines)};
}

// A failed run names its chain, since the runs of one round look alike otherwise.
template <typename Run>
auto inChain(Chain chain, Run run) {
    // The callable's own return type is passed through. Only std::exception is caught, and it is
    // rethrown as runtime_error with the chain's name as a prefix.
    try {
        return run();
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string(chainName(chain)) + ": " + error.what());
    }
}

// The rate is lines times unitsPerLine over seconds. For example, 10,000,000 block lines times 60
// in 2 s gives 3e8 bytes/s. The line stream passes 1, which gives lines per second.
void runStreams(const Setup& setup, const Order& order, const char* mode, std::uint64_t lines,
                Metric rate, double unitsPerLine, Metric cpu, Samples& samples) {
    for (Chain chain : order) {
        StreamResult run = inChain(chain, [&] {
            return runStream(setup.launch(chain, streamServer(mode, lines)), lines);
        });
        setup.discardLog();
        samples.add(rate, chain, static_cast<double>(lines) * unitsPerLine / run.seconds);
        // The direct chain records no CPU sample, so it gets no per-line CPU figure.
        if (chain != Chain::direct) {
            samples.add(cpu, chain, run.cpuSeconds / static_cast<double>(lines));
        }
    }
}

void runTrips(const Setup& setup, const Order& order, int count, Samples& samples) {
    for (Chain chain : order) {
        std::vector<double> trips =
            inChain(chain, [&] { return runRoundTrips(setup.launch(chain, {"echo"}), count); });
        setup.discardLog();
        // Each run stores two figures: the median and the 0.99 quantile of its per-trip times.
        samples.add(Metric::tripMedian, chain, median(trips));
        samples.add(Metric::tripP99, chain, quantile(trips, 0.99));
    }
}

// Runs alternate between the chains, so a burst of other work hits all alike.
void runStarts(const Setup& setup, int runs, Samples& samples) {
    // Only these three chains take part. Their figures are compared by printVarimuxAlone and by
    // the start goals.
    constexpr std::array<Chain, 3> chains = {Chain::direct, Chain::cRelay, Chain::varimux};
    std::array<std::vector<double>, chains.size()> seconds;
    std::array<std::vector<double>, chains.size()> cpu;
    for (int i = 0; i < runs; ++i) {
        for (std::size_t c = 0; c < chains.size(); ++c) {
            WholeRun run = inChain(
                chains[c], [&] { return runWhole(setup.launchCommand(chains[c], trivialServer)); });
            seconds[c].push_back(run.seconds);
            cpu[c].push_back(run.cpuSeconds);
        }
    }
    // Each chain adds one sample per round: the median over that round's runs.
    for (std::size_t c = 0; c < chains.size(); ++c) {
        samples.add(Metric::startSeconds, chains[c], median(seconds[c]));
        samples.add(Metric::startCpu, chains[c], median(cpu[c]));
    }
}

void runManyKeys(const Setup& setup, Samples& samples) {
    // A single run per call, recording wall time and peak KiB. Only varimux is measured.
    WholeRun run = inChain(Chain::varimux, [&] { return runWhole(setup.launchManyKeys()); });
    samples.add(Metric::manyKeysSeconds, Chain::varimux, run.seconds);
    samples.add(Metric::manyKeysPeak, Chain::varimux, static_cast<double>(run.peakKiB));
}

void runRuleOutputs(const Setup& setup, Samples& samples) {
    for (std::size_t i = 0; i < ruleOutputMetrics.size(); ++i) {
        const RuleOutputCase& ruleCase = ruleOutputCases()[i];
        double seconds = inChain(Chain::varimux, [&] {
            return runRuleOutput(setup.launchRuleOutput(i), ruleCase.line, ruleCase.outputBytes);
        });
        // A wrong count was reported as it happened; the table shows no figure for it.
        if (!std::isnan(seconds)) {
            // The rate is output bytes per second. For example, 15,000,000 bytes in 0.03 s gives
            // 5e8, which is 500 MB/s.
            samples.add(ruleOutputMetrics[i], Chain::varimux,
                        static_cast<double>(ruleCase.outputBytes) / seconds);
        }
    }
}

// The chains whose floor the longer lines and the system calls are held against.
constexpr std::array<Chain, 4> relayChains = {Chain::cRelay, Chain::cRelayLog, Chain::varimux,
                                              Chain::varimuxLog};

// Lines of 1,000 and 100,000 bytes in 64 KiB blocks, as many bytes a run as the block stream.
void runLongerLines(const Setup& setup, const Options& options, int round, Samples& samples) {
    for (auto [metric, length] : {std::pair{Metric::cpuLines1k, std::uint64_t{1000}},
                                  std::pair{Metric::cpuLines100k, std::uint64_t{100000}}}) {
        // The line count keeps the bytes equal to the block stream's. For example, 10,000,000
        // times 60 over 1,000 gives 600,000 lines, and over 100,000 gives 6,000. The max of 1
        // keeps a small --blocks from giving zero lines: 1,000 blocks times 60 over 100,000 is 0.
        const std::uint64_t lines =
            std::max<std::uint64_t>(1, options.blocks * std::uint64_t{60} / length);
        for (Chain chain : roundOrder(relayChains, round)) {
            StreamResult run = inChain(chain, [&] {
                std::vector<std::string> server = streamServer("blocks", lines);
                // The line length is added as a third server argument after the mode and the
                // count.
                server.push_back(std::to_string(length));
                return runStream(setup.launch(chain, server), lines);
            });
            setup.discardLog();
            samples.add(metric, chain, run.cpuSeconds / static_cast<double>(lines));
        }
    }
}

// Counted in runs of their own, as perf slows what it counts.
void runSyscallCounts(const Setup& setup, const Options& options, int round, Samples& samples) {
    // Without a perf path, nothing is counted, and the round goes straight on.
    if (options.perf.empty()) return;
    // This is the stream's size in MB. For example, 10,000,000 lines make 600 MB, so a count of
    // 60,000 calls shows as 100 per MB.
    const double megabytes = static_cast<double>(options.blocks) * bytesPerLine * 1e-6;
    for (Chain chain : roundOrder(relayChains, round)) {
        StreamResult run = inChain(chain, [&] {
            return runStream(setup.launch(chain, streamServer("blocks", options.blocks)),
                             options.blocks, options.perf);
        });
        setup.discardLog();
        samples.add(Metric::syscallsPerMB, chain, run.syscalls / megabytes);
        const double perTrip = inChain(chain, [&] {
            return roundTripSyscalls(setup.launch(chain, {"echo"}), options.roundTrips,
                                     options.perf);
        });
        setup.discardLog();
        samples.add(Metric::syscallsPerTrip, chain, perTrip);
    }
}

void runMemory(const Setup& setup, const Options& options, Samples& samples) {
    // The two sizes feed the large-over-small peak ratio goal, which shows whether the peak grows
    // with the line count.
    for (auto [metric, lines] : {std::pair{Metric::peakSmall, options.memorySmall},
                                 std::pair{Metric::peakLarge, options.memoryLarge}}) {
        StreamResult run =
            runStream(setup.launch(Chain::varimux, streamServer("blocks", lines)), lines);
        samples.add(metric, Chain::varimux, static_cast<double>(run.peakKiB));
    }
}

void runLongLines(const Setup& setup, const Options& options, Samples& samples) {
    // Both chains record wall time. Only varimux also records CPU and peak memory.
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

void runRound(const Setup& setup, const Options& options, int round, Samples& samples) {
    // The line stream and the round trips use the seven-chain order, while the block stream
    // rotates through every chain.
    const Order order = roundOrder(everyMetricChains, round);
    runStreams(setup, order, "lines", options.lines, Metric::lineRate, 1, Metric::cpuLines,
               samples);
    // Block rates are stored in bytes per second through bytesPerLine, while their CPU figure
    // stays per line.
    runStreams(setup, roundOrder(allChains, round), "blocks", options.blocks, Metric::blockRate,
               bytesPerLine, Metric::cpuBlocks, samples);
    runLongerLines(setup, options, round, samples);
    runTrips(setup, order, options.roundTrips, samples);
    runSyscallCounts(setup, options, round, samples);
    runStarts(setup, options.startRuns, samples);
    // Seconds a run while the table compiles slowly: three runs give the median.
    if (round < manyKeysRounds) runManyKeys(setup, samples);
    runRuleOutputs(setup, samples);
    runMemory(setup, options, samples);
    runLongLines(setup, options, samples);
}

// Only the two logging relays run. Each adds one sample, so each report median is that single
// run's figure.
void runLongLog(const Setup& setup, const Options& options, Samples& samples) {
    for (Chain chain : {Chain::cRelayLog, Chain::varimuxLog}) {
        StreamResult run = inChain(chain, [&] {
            return runStream(setup.launch(chain, streamServer("blocks", options.longLog)),
                             options.longLog);
        });
        setup.discardLog();
        // The rate is in bytes per second. For example, 40,000,000 lines times 60 over 8 s gives
        // 3e8 bytes/s.
        samples.add(Metric::longLogRate, chain,
                    static_cast<double>(options.longLog) * bytesPerLine / run.seconds);
        samples.add(Metric::longLogCpu, chain,
                    run.cpuSeconds / static_cast<double>(options.longLog));
    }
}

}  // namespace bench
