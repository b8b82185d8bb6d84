#include "report.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace bench {

namespace {

struct Row {
    const char* label;
    Metric metric;
    double scale;           // from the stored unit to the shown one
    bool directComparable;  // false: only relays were measured
};

constexpr Row rows[] = {
    {"throughput, line-flushing server (klines/s)", Metric::lineRate, 1e-3, true},
    {"throughput, 64 KiB-block server (MB/s)", Metric::blockRate, 1e-6, true},
    {"round trip median (us)", Metric::tripMedian, 1, true},
    {"round trip p99 (us)", Metric::tripP99, 1, true},
    {"relay CPU per line, line-flushing (us)", Metric::cpuLines, 1e6, false},
    {"relay CPU per line, 64 KiB blocks (us)", Metric::cpuBlocks, 1e6, false},
};

std::string cell(double value, const char* format) {
    if (std::isnan(value)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void printTable(const Samples& samples) {
    std::printf("%-44s %10s %10s %10s %12s %9s %9s\n", "median of the rounds", "direct", "socat",
                "varimux", "+1000 rules", "socat/d", "varimux/d");
    for (const Row& row : rows) {
        std::printf("%-44s", row.label);
        for (Chain chain : allChains) {
            int width = chain == Chain::varimuxRules ? 12 : 10;
            std::printf(" %*s", width,
                        cell(samples.median(row.metric, chain) * row.scale, "%.2f").c_str());
        }
        for (Chain chain : {Chain::socat, Chain::varimux}) {
            double ratio = row.directComparable
                               ? samples.medianRatio(row.metric, chain, Chain::direct)
                               : std::nan("");
            std::printf(" %9s", cell(ratio, "%.2fx").c_str());
        }
        std::printf("\n");
    }
}

void printGoal(const char* label, double value, bool atLeast, double target) {
    bool met = atLeast ? value >= target : value <= target;
    std::printf("%-56s %8s  %s %.2f  %s\n", label, cell(value, "%.2fx").c_str(),
                atLeast ? ">=" : "<=", target,
                std::isnan(value) ? "?"
                : met             ? "met"
                                  : "MISSED");
}

}  // namespace

void printReport(const Samples& samples, const Options& options) {
    std::printf(
        "\n%d interleaved rounds; per run: %llu flushed lines, %llu lines in 64 KiB "
        "blocks, %d round trips of 60 bytes; ratios are medians of each round's "
        "own ratio\n\n",
        options.rounds, static_cast<unsigned long long>(options.lines),
        static_cast<unsigned long long>(options.blocks), options.roundTrips);
    printTable(samples);
    std::printf(
        "\nvarimux peak memory (VmHWM): %.0f KiB after %llu lines, %.0f KiB after %llu "
        "lines\n\n",
        samples.median(Metric::peakSmall, Chain::varimux),
        static_cast<unsigned long long>(options.memorySmall),
        samples.median(Metric::peakLarge, Chain::varimux),
        static_cast<unsigned long long>(options.memoryLarge));

    std::printf("%-56s %8s  %s\n", "goal", "measured", "target");
    printGoal("throughput, line-flushing server: varimux/direct",
              samples.medianRatio(Metric::lineRate, Chain::varimux, Chain::direct), true, 1.0);
    printGoal("throughput, 64 KiB-block server: varimux/direct",
              samples.medianRatio(Metric::blockRate, Chain::varimux, Chain::direct), true, 0.3);
    printGoal("round trip median: varimux/direct",
              samples.medianRatio(Metric::tripMedian, Chain::varimux, Chain::direct), false, 2.1);
    printGoal("round trip median: varimux/socat",
              samples.medianRatio(Metric::tripMedian, Chain::varimux, Chain::socat), false, 1.0);
    printGoal("round trip p99: varimux/direct",
              samples.medianRatio(Metric::tripP99, Chain::varimux, Chain::direct), false, 1.8);
    printGoal("CPU per line, 1000 rules/none, line-flushing",
              samples.medianRatio(Metric::cpuLines, Chain::varimuxRules, Chain::varimux), false,
              1.2);
    printGoal("CPU per line, 1000 rules/none, 64 KiB blocks",
              samples.medianRatio(Metric::cpuBlocks, Chain::varimuxRules, Chain::varimux), false,
              1.2);
    // VmHWM moves by a few pages with thread timing; growth with the lines would not stop there.
    printGoal(
        "peak memory, larger run/smaller run",
        samples.medianRatio(Metric::peakLarge, Chain::varimux, Metric::peakSmall, Chain::varimux),
        false, 1.05);
}

}  // namespace bench
