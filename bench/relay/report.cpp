#include "report.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace bench {

namespace {

// What a row's ratios are taken against.
enum class Base { direct, cRelay };

struct Row {
    const char* label;
    Metric metric;
    double scale;  // from the stored unit to the shown one
    Base base;     // CPU is only measured for relays, so the minimal relay is its base
};

constexpr Row rows[] = {
    {"throughput, line-flushing server (klines/s)", Metric::lineRate, 1e-3, Base::direct},
    {"throughput, 64 KiB-block server (MB/s)", Metric::blockRate, 1e-6, Base::direct},
    {"round trip median (us)", Metric::tripMedian, 1, Base::direct},
    {"round trip p99 (us)", Metric::tripP99, 1, Base::direct},
    {"relay CPU per line, line-flushing (ns)", Metric::cpuLines, 1e9, Base::cRelay},
    {"relay CPU per line, 64 KiB blocks (ns)", Metric::cpuBlocks, 1e9, Base::cRelay},
};

constexpr int labelWidth = 42;
constexpr int cellWidth = 11;

std::string cell(double value, const char* format) {
    if (std::isnan(value)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void printHeader(const char* title, bool withDirect) {
    std::printf("%-*s", labelWidth, title);
    for (Chain chain : allChains) {
        if (withDirect || chain != Chain::direct) {
            std::printf(" %*s", cellWidth, std::string(chainName(chain)).c_str());
        }
    }
    std::printf("\n");
}

void printTable(const Samples& samples) {
    printHeader("median of the rounds", true);
    for (const Row& row : rows) {
        std::printf("%-*s", labelWidth, row.label);
        for (Chain chain : allChains) {
            std::printf(" %*s", cellWidth,
                        cell(samples.median(row.metric, chain) * row.scale, "%.2f").c_str());
        }
        std::printf("\n");
    }
    std::printf("\n");
    printHeader("ratio: to direct, CPU to the C relay", false);
    for (const Row& row : rows) {
        std::printf("%-*s", labelWidth, row.label);
        const Chain base = row.base == Base::direct ? Chain::direct : Chain::cRelay;
        for (Chain chain : allChains) {
            if (chain == Chain::direct) continue;
            std::printf(" %*s", cellWidth,
                        cell(samples.medianRatio(row.metric, chain, base), "%.2fx").c_str());
        }
        std::printf("\n");
    }
}

void printGoal(const char* label, double value, bool atLeast, double target,
               const char* format = "%.2fx") {
    bool met = atLeast ? value >= target : value <= target;
    std::printf("%-56s %10s  %s %s  %s\n", label, cell(value, format).c_str(),
                atLeast ? ">=" : "<=", cell(target, format).c_str(),
                std::isnan(value) ? "?"
                : met             ? "met"
                                  : "MISSED");
}

}  // namespace

void printReport(const Samples& samples, const Options& options) {
    std::printf(
        "\n%d interleaved rounds; per run: %llu flushed lines, %llu lines in 64 KiB "
        "blocks, %d round trips of 60 bytes; ratios are medians of each round's "
        "own ratio; rules: random keys that match nothing, in both directions\n\n",
        options.rounds, static_cast<unsigned long long>(options.lines),
        static_cast<unsigned long long>(options.blocks), options.roundTrips);
    printTable(samples);
    std::printf(
        "\nvarimux peak memory (VmHWM): %.0f KiB after %llu lines, %.0f KiB after %llu "
        "lines\n",
        samples.median(Metric::peakSmall, Chain::varimux),
        static_cast<unsigned long long>(options.memorySmall),
        samples.median(Metric::peakLarge, Chain::varimux),
        static_cast<unsigned long long>(options.memoryLarge));
    std::printf(
        "one line of %llu bytes, no rules: varimux %.3f s (direct %.3f s), %.3f s CPU, "
        "peak memory %.0f KiB\n\n",
        static_cast<unsigned long long>(options.longLine),
        samples.median(Metric::longLineSeconds, Chain::varimux),
        samples.median(Metric::longLineSeconds, Chain::direct),
        samples.median(Metric::longLineCpu, Chain::varimux),
        samples.median(Metric::longLinePeak, Chain::varimux));

    std::printf("%-56s %10s  %s\n", "goal", "measured", "target");
    printGoal("throughput, line-flushing server: varimux/direct",
              samples.medianRatio(Metric::lineRate, Chain::varimux, Chain::direct), true, 1.0);
    printGoal("throughput, 64 KiB-block server: varimux/direct",
              samples.medianRatio(Metric::blockRate, Chain::varimux, Chain::direct), true, 0.6);
    printGoal("CPU per line, 64 KiB blocks: varimux/C relay",
              samples.medianRatio(Metric::cpuBlocks, Chain::varimux, Chain::cRelay), false, 1.3);
    printGoal("throughput with /l, line-flushing server: /l/direct",
              samples.medianRatio(Metric::lineRate, Chain::varimuxLog, Chain::direct), true, 1.0);
    printGoal("throughput with /l, 64 KiB-block server: /l/direct",
              samples.medianRatio(Metric::blockRate, Chain::varimuxLog, Chain::direct), true, 0.2);
    printGoal("round trip median: varimux/direct",
              samples.medianRatio(Metric::tripMedian, Chain::varimux, Chain::direct), false, 2.1);
    printGoal("round trip median: varimux/socat",
              samples.medianRatio(Metric::tripMedian, Chain::varimux, Chain::socat), false, 1.0);
    printGoal("round trip p99: varimux/direct",
              samples.medianRatio(Metric::tripP99, Chain::varimux, Chain::direct), false, 2.0);
    printGoal("CPU per line, 1000 rules/none, line-flushing",
              samples.medianRatio(Metric::cpuLines, Chain::varimuxRules1000, Chain::varimux), false,
              1.3);
    printGoal("CPU per line, 1000 rules/none, 64 KiB blocks",
              samples.medianRatio(Metric::cpuBlocks, Chain::varimuxRules1000, Chain::varimux),
              false, 1.3);
    // VmHWM moves by a few pages with thread timing; growth with the lines would not stop there.
    printGoal(
        "peak memory, larger run/smaller run",
        samples.medianRatio(Metric::peakLarge, Chain::varimux, Metric::peakSmall, Chain::varimux),
        false, 1.05);
    printGoal("peak memory, one long line (KiB)",
              samples.median(Metric::longLinePeak, Chain::varimux), false, 16384, "%.0f");
}

}  // namespace bench
